#pragma once

#include <optional>
#include <vector>

#include "object/data/data_pool.h"
#include "world/effects/particles/mesh_modules.h"

namespace skiff {

class RGUIMeshRenderer;
class RMesh;

class RGUIMeshParticleRendererDataPool;

struct MeshParticleRendererItem {
    using Section = RGUIMeshParticleRendererDataPool;
    static constexpr SerializeID kSection = SerializeID::MeshParticleRendererPool;
    static constexpr std::string_view kPoolName = "RGUIMeshParticleRendererComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("dataId", dataId);
    }

    /// The record of the file's mesh-particle data (section `MeshParticleRendererPool`).
    int dataId = 0;
};
using RGUIMeshParticleRendererComDataPool = ComDataPool<MeshParticleRendererItem>;

class RGUIMeshParticleRendererCore {
public:
    SKIFF_MEMBER_ENUM(StructType, uint8_t, MainModule, ColorGradientModule, MoveModule, RotationModule, ScaleModule,
                      UVAnimationModule, UV0ZWAnimationModule, Max);
    SKIFF_MEMBER_ENUM(RotAxis, uint8_t, X, Y, Z);
    /// What a key's value names in the file's value pools.
    SKIFF_MEMBER_ENUM(ValueKind, uint8_t, None, Float, Byte, Bool, Int, Float2, Float3, Float4, Color, Curve, Gradient);

    struct Key {
        std::string_view name;
        ValueKind kind = ValueKind::None;
    };
    /// The keys of a struct type, by number; the names are the settings' names in source files.
    static std::span<const Key> GetKeys(StructType type);
    /// The module's name in source files ("main", "colorGradient", "move", …).
    static std::string_view GetModuleName(StructType type);
};

/// The mesh-particle settings of one UI data file, section `MeshParticleRendererPool`: structs of keyed values and,
/// for each renderer, its module structs. Every value was checked against the file's pools when it was read.
class RGUIMeshParticleRendererDataPool final : public IRGUISectionData {
public:
    using StructType = RGUIMeshParticleRendererCore::StructType;

    static constexpr std::string_view kTag = "RGUIMeshParticleRendererDataPool";
    using KeyValueItem = SectionKey;
    /// Its type may be any byte: a type the renderer does not know is logged when it is applied.
    using StructItem = SectionStruct<StructType>;
    using MeshParticleItem = SectionModules;

    RGUIMeshParticleRendererDataPool() = default;
    explicit RGUIMeshParticleRendererDataPool(const RGUIData& file) : rguiData(&file) {}

    template <class Fields>
    void Describe(Fields& f) {
        f.List("structs", structPool, fields::Width::Int);
        f.List("renderers", meshParticlePool, fields::Width::Int);
    }
    /// Throws ReadError for a struct index or a pool entry out of range.
    void Check(const RGUIData& file) const;

    int GetRecordCount() const { return static_cast<int>(meshParticlePool.size()); }
    /// Applies record `data`; out of range does nothing.
    void SetMeshParticleRendererData(class RGUIMeshParticleRenderer& renderer, int data) const;

    std::vector<StructItem> structPool;
    std::vector<MeshParticleItem> meshParticlePool;

private:
    void CheckKey(StructType type, const KeyValueItem& key) const;
    void SetMainModule(RGUIMeshParticleRenderer& renderer, std::span<const KeyValueItem> keys) const;
    void SetColorGradientModule(RGUIMeshParticleRenderer& renderer, std::span<const KeyValueItem> keys) const;
    void SetMoveModuleModule(RGUIMeshParticleRenderer& renderer, std::span<const KeyValueItem> keys) const;
    void SetRotationModule(RGUIMeshParticleRenderer& renderer, std::span<const KeyValueItem> keys) const;
    void SetScaleModule(RGUIMeshParticleRenderer& renderer, std::span<const KeyValueItem> keys) const;
    void SetUVAnimationModule(RGUIMeshParticleRenderer& renderer, std::span<const KeyValueItem> keys) const;
    void SetUV0ZWAnimationModule(RGUIMeshParticleRenderer& renderer, std::span<const KeyValueItem> keys) const;
    static void UpdateModuleEnableState(RGUIMeshParticleRenderer& renderer, int enableFlag);

    const RGUIData* rguiData = nullptr;
};

/// Turns the mesh renderer of its node into one particle: over `duration` seconds its modules move, turn and scale
/// the node and animate the vertex colour, sheet cell and uv0 zw of the renderer's property block, on the CPU. The
/// renderer is hidden while it waits or has stopped.
class RGUIMeshParticleRenderer final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::MeshParticleRenderer;
    using RotAxis = RGUIMeshParticleRendererCore::RotAxis;
    /// Steps happen at most 60 times this a second; this is the least.
    static constexpr float minSimulationSpeed = 0.016666668f;

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    /// The mesh that the node's attach component loaded, for the batch renderer's dynamic batching.
    void OnMeshLoad(RMesh* mesh, std::string_view abName, std::string_view assetName);

    void PlayParticle();
    void UpdateParticle(float deltaTime);
    float GetProgress() const { return duration > 0 ? passTime / duration : 0; }
    ParticlePlayState GetPlayState() const { return playState; }
    float GetPassTime() const { return passTime; }
    /// Steps taken since the last play, for tests of the rate.
    int GetStepCount() const { return stepCount; }

    Color color = Color::White();
    Vector3 startLocalPos;
    Vector3 startLocalEuler;
    Vector3 startLocalScale = Vector3::One();
    bool isLocal = false;
    bool isLoop = false;
    bool enableFollowScale = false;
    float duration = 20;
    float startTime = 0;
    float startDelay = 0;
    bool enableBillBoard = false;
    /// A step rate, which every play puts back to 1; the scene effect lowers it for culled effects.
    float simulationSpeed = 1;
    bool forceInvisiblesUpdate = false;
    RotAxis rotAxis = RotAxis::X;
    bool enableLockAxisRot = false;
    bool enableUnscaled = false;

    std::optional<ColorGradient> vertColor;
    std::optional<Move> moveParticles;
    std::optional<Rotation> rotationParticles;
    std::optional<Scale> scaleParticles;
    std::optional<UVAnimation> uvAnimation;
    std::optional<UV0ZWAnimation> uv0ZWAnimation;

private:
    void UpdateTime(float deltaTime);
    void UpdateProperty();
    void UpdateTrs();
    void UpdateVertColor();
    void UpdateUV();
    void UpdateLockAxisRot();
    void SetHidden(bool isHidden);

    RGUIMeshRenderer* meshRenderer = nullptr;
    host::Transform* transform = nullptr;
    float simulationFrameRateTime = 0;
    float delayPassTime = 0;
    float passTime = 0;
    ParticlePlayState playState = ParticlePlayState::Stop;
    Vector3 blockLocalScale;
    Vector3 blockLocalRot;
    Vector4 blockSheetData;
    Vector4 blockUV0_ZW{-1, 0, 0, 0};
    Color blockVertColor = Color::Clear();
    bool sharedBlock = false;
    int stepCount = 0;
};

}  // namespace skiff
