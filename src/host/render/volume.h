#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <typeinfo>

#include "host/bundle/field_archive.h"
#include "host/math/geometry.h"
#include "host/scene/component.h"

// Volumes give values to the effects of the cameras that are inside them. The pipeline defines the effects, as classes
// derived from VolumeComponentOf.
namespace skiff::host {

class VolumeComponent;

/// One value of an effect. It is a member of its component, which it joins as it is made.
class VolumeParameterBase {
public:
    VolumeParameterBase(const VolumeParameterBase&) = delete;
    VolumeParameterBase& operator=(const VolumeParameterBase&) = delete;

    /// Whether a profile has a say in this value.
    bool overrideState = false;

protected:
    friend class VolumeComponent;

    VolumeParameterBase(VolumeComponent& owner, std::string_view name);
    ~VolumeParameterBase() = default;

    virtual void Reset() = 0;
    /// `target` is the same parameter of another component.
    virtual void Blend(const VolumeParameterBase& target, float share) = 0;
    virtual void Describe(FieldArchive& archive) = 0;

    std::string_view name;
};

/// Numbers and colours blend; any other value is replaced as soon as a volume has a share.
template <class T>
class VolumeParameter final : public VolumeParameterBase {
public:
    static constexpr bool kIsNumber = std::is_same_v<T, float> || std::is_same_v<T, int>;

    /// The limits are for numbers.
    VolumeParameter(VolumeComponent& owner, std::string_view name, T initial = {}, double least = -kFloatMax,
                    double most = kFloatMax)
        : VolumeParameterBase(owner, name), initial(initial), value(initial), least(least), most(most) {}

    const T& Get() const { return value; }
    void Override(const T& newValue) {
        overrideState = true;
        if constexpr (kIsNumber) {
            value = static_cast<T>(Clamp<double>(newValue, least, most));
        } else {
            value = newValue;
        }
    }

private:
    void Reset() override { value = initial; }

    void Blend(const VolumeParameterBase& target, float share) override {
        const T& wanted = static_cast<const VolumeParameter&>(target).value;
        if constexpr (std::is_same_v<T, int>) {
            value = ToInt32(Lerp<double>(value, wanted, share));
        } else if constexpr (kIsNumber || std::is_same_v<T, Color>) {
            value = share < 1 ? Lerp(value, wanted, share) : wanted;
        } else {
            value = wanted;
        }
    }

    void Describe(FieldArchive& archive) override {
        std::optional<T> given;
        archive.Field(name, given);
        if (given) Override(*given);
    }

    T initial;
    T value;
    double least;
    double most;
};

/// The values of one effect, in a profile or in the stack.
class VolumeComponent {
public:
    VolumeComponent() = default;
    VolumeComponent(const VolumeComponent&) = delete;
    VolumeComponent& operator=(const VolumeComponent&) = delete;
    virtual ~VolumeComponent() = default;

    virtual std::unique_ptr<VolumeComponent> CreateDefault() const = 0;
    /// Whether the values ask for the effect.
    virtual bool IsActive() const = 0;

    void Reset();
    /// Moves towards the values that `target`, which is of the same class, overrides.
    void Blend(const VolumeComponent& target, float share);
    void Describe(FieldArchive& archive);

private:
    friend class VolumeParameterBase;

    std::vector<VolumeParameterBase*> parameters;
};

template <class Derived>
class VolumeComponentOf : public VolumeComponent {
public:
    std::unique_ptr<VolumeComponent> CreateDefault() const final { return std::make_unique<Derived>(); }
};

/// At most one component of each class.
class VolumeComponents {
public:
    /// Adds it, with its defaults, if it is not there yet.
    template <class T>
    T& Get() {
        VolumeComponent* found = Find(typeid(T));
        return static_cast<T&>(found ? *found : *components.emplace_back(std::make_unique<T>()));
    }

protected:
    friend class VolumeStack;

    VolumeComponent* Find(const std::type_info& type) const;

    std::vector<std::unique_ptr<VolumeComponent>> components;
};

class VolumeProfile : public NamedObject, public VolumeComponents {};

struct VolumeSettings {
    Ref<VolumeProfile> sharedProfile;
    /// It reaches everywhere.
    bool isGlobal = true;
    /// Otherwise it fills this box, in its object's space, and fades out over `blendDistance` around it.
    Bounds box = Bounds::FromCenterSize({}, Vector3::One());
    float blendDistance = 0;
    /// From 0 to 1.
    float weight = 1;
    /// Higher ones are blended in later.
    float priority = 0;
};

class Volume final : public Behaviour, public VolumeSettings {
public:
    /// From 0 to 1.
    float GetShareAt(Vector3 position) const;

private:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { sharedProfile = nullptr; }
    void CopyOnto(GameObject& copy) const override;
};

/// The values that hold at one place.
class VolumeStack : public VolumeComponents {
public:
    /// Starts from the defaults, and blends in the enabled volumes on those layers.
    void Update(Vector3 position, int layerMask);

private:
    std::vector<const Volume*> sorted;
};

}  // namespace skiff::host
