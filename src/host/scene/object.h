#pragma once

#include <string>
#include <string_view>

#include "host/base/ref.h"

namespace skiff::host {

/// Base of everything the host hands out: scene objects, their components, and assets.
/// `Destroy` takes effect at once. An asset is also freed when its last `Ref` goes.
///
/// Every object answers to a name, but only scene objects and assets keep one (`NamedObject`): a component goes by its
/// object's, so that the thousands of transforms and renderers of a large scene carry no string each.
class Object : public RefCounted {
public:
    /// Positive, and never given to another object.
    int GetInstanceId() const { return instanceId; }
    virtual const std::string& GetName() const = 0;
    virtual void SetName(std::string_view value) = 0;

    /// Destroys the object once the frame's updates are done, or in the first frame after `delaySeconds` of scaled
    /// time.
    void DestroyLater(float delaySeconds = 0);

    /// An object that stands for this one, and is destroyed along with it. It must unset itself if it goes first.
    RefCounted* GetDependant() const;
    void SetDependant(RefCounted* value);

protected:
    Object();
    ~Object() override;

private:
    friend class Loop;

    static void DestroyDeferred();
    void AfterDestroy() final;

    // Few objects have a dependant, and the scene's thousands of transforms and objects are made ahead by the
    // thousand, so the dependants are kept in a table beside them and each object holds only this flag, in the
    // padding of its base.
    bool hasDependant = false;
    int instanceId;
};

/// An object with a name of its own: a scene object or an asset.
class NamedObject : public Object {
public:
    const std::string& GetName() const override { return name; }
    void SetName(std::string_view value) override { name = value; }

protected:
    explicit NamedObject(std::string_view name = {}) : name(name) {}

private:
    std::string name;
};

}  // namespace skiff::host
