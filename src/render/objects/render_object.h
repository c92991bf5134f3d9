#pragma once

#include <string>
#include <string_view>

#include "host/base/ref.h"
#include "render/objects/culling_inputs.h"
#include "render/objects/memory_tracker.h"

namespace skiff {

namespace host {
class Object;
}

/// The kind of object that a load from a native-data bundle asks for.
SKIFF_ENUM(RObjectType, int, Unknown, Texture, Mesh, SpriteAtlas, GPUSkinAnimationClip, Material, Texture2DArray,
           RenderTexture, AnimationClip, Shader, SkeletonData);

/// Base of the engine's render objects. Most wrap one host object. Make them with `MakeRef` and end them with
/// `Destroy`: the registry of their kind keeps the others until the game stops. Only the name, the id and the
/// material's properties may be asked of a destroyed one.
///
/// A wrapper around a host object that somebody else made never destroys it, and is destroyed along with it.
class RObject : public RefCounted {
public:
    using RefCounted::Destroy;
    /// Null, and an object that is destroyed already, are ignored.
    static void Destroy(RObject* object) {
        if (object) object->Destroy();
    }
    template <class T>
    static void Destroy(const Ref<T>& object) {
        Destroy(object.Get());
    }

    RObjectType GetObjectType() const { return objectType; }
    /// Counts from 1 through the whole process.
    int GetInstanceID() const { return instanceId; }

    /// The host object's name until one is set.
    const std::string& GetName() const;
    /// In debug mode this renames the host object too.
    void SetName(std::string_view name);

    virtual int GetGraphicMem() const { return graphicMem; }
    virtual int GetNativeMem() const { return nativeMem; }
    MemoryTag GetMemoryTag() const { return memoryTag; }

    /// Tells that the batch culling reads this object for a renderer, as a mesh or a bone texture, so that every later
    /// change of what the culling reads of it is counted in `RCullingInputs`. For good: the others need not count.
    void MarkReadByCulling() { isReadByCulling = true; }

protected:
    explicit RObject(RObjectType objectType = RObjectType::Unknown);

    /// Lets go of what the object holds. Its `account` is closed afterwards.
    virtual void OnDestroy() {}
    virtual host::Object* GetHostObject() const { return nullptr; }

    /// Marks the host object as somebody else's.
    void Borrow(host::Object& hostObject);
    /// Destroys the host object, unless it is borrowed.
    void LetGoOf(host::Object* hostObject);
    /// For an object brought back to life: what it is given next is its own.
    void StopBorrowing() { isUnsafeHostObj = false; }

    /// Records an upload of `size` bytes, in the object's group and under the tag.
    void CountUpload(int size, bool keepsCpuCopy, MemoryTag tag);
    /// The same under no tag.
    void CountUpload(int size, bool keepsCpuCopy);
    /// For a change of what the culling reads.
    void CountCullingChange() const {
        if (isReadByCulling) RCullingInputs::CountChange();
    }

    RObjectType objectType;
    int graphicMem = 0;
    int nativeMem = 0;
    MemoryTag memoryTag = MemoryTag::SceneTexture;
    MemoryAccount account;

private:
    void FreeResources() final;

    int instanceId;
    bool isUnsafeHostObj = false;
    bool isReadByCulling = false;
    mutable std::string m_name;
};

}  // namespace skiff
