#pragma once

#include <unordered_map>

#include "core/containers/object_pool.h"
#include "core/singleton.h"
#include "host/gfx/gpu_buffer.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "host/scene/component.h"
#include "render/pipeline/settings/modules.h"

namespace skiff {

/// Many copies of one mesh.
struct InstancingDrawItem {
    Ref<host::Mesh> mesh;
    Ref<host::Material> material;
    /// Whether the copies are mirrored. A scene hands it over, but the registry keeps none.
    bool oddNegativeScaling = false;
    // One of each for every copy.
    std::vector<Matrix4x4> matrices;
    std::vector<Vector4> lightmapScaleOffsets;
    int lightmapIndex = 0;
};

/// The instanced draws of the loaded scenes, kept for whoever draws them. A restart leaves them, and keys never repeat.
/// Items come from a pool that owns them; the map points at those in use.
class GPUInstances : public Singleton<GPUInstances> {
public:
    struct GPUInstancing {
        InstancingDrawItem item;
        /// The rest is the drawer's, which clears the flag once it has filled them.
        bool isDirty = true;
        host::PropertyBlock propertyBlock;
        Ref<host::GpuBuffer> computeBuffer;

        /// The pool's release action: what the drawer made for the item goes, so that its next user starts afresh.
        void Clear() {
            isDirty = true;
            propertyBlock.Clear();
            item.lightmapScaleOffsets = {};
            if (computeBuffer) computeBuffer->Destroy();
            computeBuffer = nullptr;
        }
    };

    void Initialize() { isInitialized = true; }
    void Dispose() { isInitialized = false; }

    /// Gives its key, counting from 1.
    int AddInstancing(const InstancingDrawItem& item) {
        GPUInstancing* instancing = pool.Get();
        instancing->item = item;
        instancing->item.oddNegativeScaling = false;
        instancingInfoDic[++incKey] = instancing;
        return incKey;
    }
    void RemoveInstancing(int key) {
        const auto found = instancingInfoDic.find(key);
        if (found == instancingInfoDic.end()) return;
        GPUInstancing* instancing = found->second;
        instancingInfoDic.erase(found);
        pool.Release(instancing);
    }

    bool isInitialized = true;
    std::unordered_map<int, GPUInstancing*> instancingInfoDic;

private:
    ObjectPool<GPUInstancing> pool{&GPUInstancing::Clear};
    int incKey = 0;
};

/// Keeps a scene's instanced draws registered while it is enabled.
class SRPScene final : public host::Behaviour {
public:
    void SetInstances(std::vector<InstancingDrawItem> value) {
        DelInstancing();
        instances = std::move(value);
        if (IsActiveAndEnabled()) CreateInstancing();
    }
    std::span<const int> GetInstancingKeys() const { return instatncingKeys; }

    AssetMaskFlag assetMask = AssetMaskFlag::Scene;
    Ref<host::GameObject> instancingObjectsBake;

private:
    void OnEnable() override { CreateInstancing(); }
    void OnDisable() override { DelInstancing(); }

    void CreateInstancing() {
        for (const InstancingDrawItem& item : instances)
            instatncingKeys.push_back(GPUInstances::Instance().AddInstancing(item));
    }
    void DelInstancing() {
        for (const int key : std::exchange(instatncingKeys, {})) GPUInstances::Instance().RemoveInstancing(key);
    }

    std::vector<InstancingDrawItem> instances;
    std::vector<int> instatncingKeys;
};

}  // namespace skiff
