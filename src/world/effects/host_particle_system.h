#pragma once

#include <vector>

#include "object/data/data_pool.h"
#include "render/components/renderer.h"
#include "world/effects/particle_system_keys.h"

namespace skiff {

class RMesh;

class RGUIParticleSystemDataPool;

struct ParticleSystemItem {
    using Section = RGUIParticleSystemDataPool;
    static constexpr SerializeID kSection = SerializeID::ParticleSystemPool;
    static constexpr std::string_view kPoolName = "RGUIParticleSystemComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("dataId", dataId);
    }

    /// The record of the file's host particle data (section `ParticleSystemPool`) that configures the system.
    int dataId = 0;
};
using RGUIParticleSystemComDataPool = ComDataPool<ParticleSystemItem>;

/// The host particle settings of one UI data file, section `ParticleSystemPool`: structs of keyed values, the systems
/// as lists of module structs, and the sub-emitter links. Record 0 is the file's default system, which holds every key
/// of every module type that the file uses, and resets read from it.
///
/// The keys and values of every struct of every file live in one process-wide store that only grows, so a struct is
/// three numbers. Every struct index and pool entry was checked when the file was read.
class RGUIParticleSystemDataPool final : public IRGUISectionData {
public:
    using StructType = RGUIParticleSystemCore::StructType;

    struct KeyValueItem {
        StructType structType = StructType::Max;
        int32_t count = 0;
        /// The first slot of its keys and values in the shared store.
        int32_t index = 0;

        void SetKey(int keyIndex, uint8_t key) const;
        uint8_t GetKey(int keyIndex) const;
        void SetValue(int valueIndex, int32_t value) const;
        int32_t GetValue(int valueIndex) const;
    };
    using ParticleSystemItem = SectionModules;
    struct SubEmitterItem {
        template <class Fields>
        void Describe(Fields& f) {
            f.Float("probability", probability);
            f.Byte("properties", properties);
            f.Short("link", linkId);
            f.Byte("type", type);
        }

        float probability = 0;
        uint8_t properties = 0;
        int32_t linkId = 0;
        uint8_t type = 0;
    };
    struct DefaultModuleItem {
        std::vector<int32_t> indexs;
    };

    /// The shared store's first size and growth step.
    static constexpr int kStoreStep = 524288;
    /// Sub-emitters that a reset takes away, at most.
    static constexpr int kMaxResetSubEmitters = 15;

    static constexpr std::string_view kTag = "RGUIParticleSystemDataPool";

    /// The packer's, which only writes the section.
    RGUIParticleSystemDataPool() = default;
    explicit RGUIParticleSystemDataPool(const RGUIData& rguiData);

    template <class Fields>
    void Describe(Fields& f) {
        f.List("structs", structRecords, fields::Width::Int);
        f.List("systems", particleSystemPool, fields::Width::Int);
        f.List("subEmitters", subEmitterPool, fields::Width::Int);
    }
    /// Moves the structs into the shared store. Throws ReadError for a bad struct type, struct index or pool entry.
    void Check(const RGUIData& file);
    /// The section did not end where the file's table says.
    void ReportEnd(int offset, int size) const;

    int GetRecordCount() const { return static_cast<int>(particleSystemPool.size()); }
    /// Configures a host system from record `dataId`; a record out of range does nothing. The node resolves links.
    void SetParticleSystemData(const RGUINode* node, host::ParticleSystem& system,
                               host::ParticleSystemRenderer* renderer, int dataId) const;
    /// Stops and clears the system and puts back the default system's values for every module that record `dataId`
    /// lists, all switched off.
    void ResetParticleSystemData(host::ParticleSystem& system, int dataId) const;

    // The shared store, for tests and the memory view.
    static int GetStoreSize();
    static int GetStoreFreeIndex();

    /// The structs as the section holds them, emptied once they are in the store.
    std::vector<SectionStruct<StructType>> structRecords;
    std::vector<KeyValueItem> keyValues;
    std::vector<ParticleSystemItem> particleSystemPool;
    std::vector<SubEmitterItem> subEmitterPool;
    std::vector<int32_t> vertexStreams;

private:
    void CheckValue(const KeyValueItem& item, int keyIndex) const;
    void TryInitDefaultParticleSystemData() const;
    void UpdateAllModule(const RGUINode* node, host::ParticleSystem& system, int dataId, bool isReset) const;
    void SetModule(const RGUINode* node, host::ParticleSystem& system, const KeyValueItem& item, bool isEnabled,
                   bool isReset) const;
    /// The special keys, which the table leaves to the reader. True when it took the key.
    bool ApplyOwnKey(const RGUINode* node, host::ParticleSystem& system, StructType type, int key, int32_t value,
                     bool isReset) const;
    void SetSubEmittersModule(const RGUINode* node, host::ParticleSystem& system, const KeyValueItem& item,
                              bool isEnabled, bool isReset) const;
    void ApplyKeys(void* target, const KeyValueItem& item) const;
    HostParticleValue Resolve(HostParticleKeyKind kind, int32_t value, host::MinMaxCurve& curve,
                              host::MinMaxGradient& gradient) const;
    host::MinMaxCurve GetMinMaxCurve(int structIndex) const;
    host::MinMaxGradient GetMinMaxGradient(int structIndex) const;
    host::Burst GetBurst(int structIndex) const;

    const RGUIData* rguiData = nullptr;
    /// The default system's values, by struct type; built at the first reset.
    mutable std::vector<DefaultModuleItem> defaultModuleItems;
    mutable bool hasDefaults = false;
    /// Burst structs of the emission module being applied, in key order.
    mutable std::vector<int32_t> burstIndexes;
};

/// A renderer over a host particle system on its node's object. It never simulates: it pours its record of the file's
/// host particle data into the host system when its node is linked, starts it once at the first late update after
/// the node woke and was enabled, and puts the file's default settings back when it returns to its pool, so that the
/// pooled host object can serve another record.
class RGUIParticleSystem final : public RGUIRenderer {
public:
    static constexpr ComType kComType = ComType::ParticleSystem;

    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override;
    host::Component* GetComponent() const override { return particleSystem.Get(); }
    host::ParticleSystem* GetParticleSystem() const override { return particleSystem.Get(); }
    bool IsEffectRenderer() const override { return true; }

    /// What the host renderer draws in its mesh mode; null clears it.
    void SetParticleRendererMesh(RMesh* mesh);

    int GetDataId() const { return dataId; }
    bool IsWaitingToPlay() const { return waitPlay; }

private:
    void TakeHostSystem();

    int dataId = 0;
    Ref<host::ParticleSystem> particleSystem;
    const RGUIParticleSystemDataPool* dataPool = nullptr;
    /// Keeps `dataPool` alive.
    Ref<RGUIData> dataFile;
    bool waitPlay = false;
    bool hasLateUpdate = false;
};

}  // namespace skiff
