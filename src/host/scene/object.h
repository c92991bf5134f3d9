#pragma once

#include <string>
#include <string_view>

#include "host/base/ref.h"

namespace skiff::host {

/// Base of everything the host hands out: scene objects, their components, and assets.
/// `Destroy` takes effect at once. An asset is also freed when its last `Ref` goes.
class Object : public RefCounted {
public:
    /// Positive, and never given to another object.
    int GetInstanceId() const { return instanceId; }
    virtual const std::string& GetName() const { return name; }
    virtual void SetName(std::string_view value) { name = value; }

    /// Destroys the object once the frame's updates are done, or in the first frame after `delaySeconds` of scaled
    /// time.
    void DestroyLater(float delaySeconds = 0);

    /// An object that stands for this one, and is destroyed along with it. It must unset itself if it goes first.
    RefCounted* GetDependant() const { return dependant; }
    void SetDependant(RefCounted* value) { dependant = value; }

protected:
    explicit Object(std::string_view name = {});

private:
    friend class Loop;

    static void DestroyDeferred();
    void AfterDestroy() final {
        if (RefCounted* other = std::exchange(dependant, nullptr)) other->Destroy();
    }

    int instanceId;
    std::string name;
    RefCounted* dependant = nullptr;
};

}  // namespace skiff::host
