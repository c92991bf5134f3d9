#pragma once

#include <memory>
#include <span>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "host/math/vector.h"
#include "render/batch/batch_materials.h"
#include "render/pipeline/features.h"
#include "scene/scene_part.h"

namespace skiff {

class BasePipelineContext;
class RBatchBuffer;
class RBatchCommandBuffer;
class RMaterial;
class RMesh;
class RSceneMaterials;
class RSceneMeshs;
class RScenePlantsData;
struct RScenePlantsAreaData;

/// A plant kind as one scene draws it: its material and mesh once they have come, and where its constants lie in the
/// scene's plant material buffer.
struct RScenePlantsKind {
    SKIFF_MEMBER_ENUM(LoadState, uint8_t, None, Loading, Finish);

    RMesh* mesh = nullptr;
    int triangleCount = 0;
    /// What is drawn with: the shared material, or its instancing copy in forward frames.
    Ref<RMaterial> material;
    /// The shared material, whose database reference the scene holds until it lets the kind go.
    Ref<RMaterial> sharedMaterial;
    int materialId = 0;
    RBatchMaterial batchMaterial;
    int materialBufferOffset = 0;
    /// Rows of its constants in the material buffer.
    int materialBufferStride = 0;
    int shadePass = -1;
    LoadState loadStatesMaterail = LoadState::None;
    LoadState loadStatesMesh = LoadState::None;
};

/// Collects, for one camera, the plant areas around it that lie in its view, each with a level of detail by distance,
/// and draws the blocks of those areas that pass the frustum, each with the share of its instances that its level
/// allows. The collection is redone only when the camera moves or turns.
class RScenePlantsInstanceCull {
public:
    /// Areas this far or further (in steps of 50 units) are never drawn.
    static constexpr int maxLod = 3;
    /// The nearest level an area may have; scripts raise it to thin the near plants.
    static inline int minLod = 0;
    static constexpr float kLodDistance = 50;

    struct CollectArea {
        const RScenePlantsAreaData* area = nullptr;
        int lod = 0;
    };

    void Init(const RScenePlantsData* data);
    void UpdateCull(const BasePipelineContext& context);
    /// Areas of the (2 × `cellCount` + 1)² cells around the camera's cell that pass the frustum, z-major.
    void CollectAreas(std::vector<CollectArea>& list, Vector3 cameraPos, const BasePipelineContext& context) const;
    /// Forward frames: into a command buffer of its own.
    void Render(BasePipelineContext& context, std::span<const RScenePlantsKind> kinds, const RBatchBuffer* materials,
                int& totalTriangle) const;
    void BatchDraw(RBatchCommandBuffer& cmd, const BasePipelineContext& context,
                   std::span<const RScenePlantsKind> kinds, const RBatchBuffer* materials, int& totalTriangle) const;
    void Release();

    /// The instances drawn of a block of `drawCount` at level `lod`: a share of the first ones.
    static int GetDrawCount(int lod, int drawCount);
    std::span<const CollectArea> GetCollectAreas() const { return collectAreas; }

private:
    const RScenePlantsData* plantsData = nullptr;
    Vector3 lastCollectPos{-999, -999, -999};
    Vector3 lastCollectDir;
    std::vector<CollectArea> collectAreas;
    int cellCount = 2;
};

/// The instanced plants of one scene. It asks for every kind's material (reduced textures) and then its mesh; once all
/// have come it draws: inside the scene's batch draw while the batch renderer is open, otherwise as a feature of the
/// forward renderer after the opaque pass. The instance blocks are uploaded once for each entry of the scene and kept
/// with the scene data until the last scene that shows them stops.
///
/// It holds one database reference to each kind's shared material from its first request until `Release`.
class RScenePlantsInstance final : public IRScenePart, public IFeature {
public:
    /// Triangles of the plants drawn in the current frame, for the frame-rate overlay.
    static inline int totalTriangle = 0;

    explicit RScenePlantsInstance(bool isUIScene);
    ~RScenePlantsInstance() override;

    void Initialize(RScene& scene) override;
    void Update() override;
    void Release() override;

    /// For the batch draw, which culls and draws the plants in its own command buffer.
    void UpdateCull(const BasePipelineContext& context);
    void BatchDraw(const BasePipelineContext& context, RBatchCommandBuffer& cmd);

    using IFeature::Execute;
    void Execute(PassEvent passEvent, PipelineContext& context) override;
    void Execute(ProcessStep step, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::SingleInPassEvent; }

    bool IsEnable() const { return isEnable; }
    std::span<const RScenePlantsKind> GetKinds() const { return kinds; }
    const RScenePlantsInstanceCull& GetCull() const { return mainCameraRender; }
    const RBatchBuffer* GetMaterialBuffer() const { return materialBuffer.get(); }

private:
    void LoadRes();
    bool UpdateLoadMaterial();
    bool UpdateLoadMesh();
    void CreateMaterialBuffer();
    /// Uploads the blocks, unless another scene that shows the same data has.
    void UploadBlocks();

    const bool isUIScene;
    RScenePlantsData* rscenePlantsData = nullptr;
    RSceneMeshs* rSceneMeshs = nullptr;
    RSceneMaterials* rSceneMaterials = nullptr;
    RScenePlantsInstanceCull mainCameraRender;
    std::vector<RScenePlantsKind> kinds;
    std::unique_ptr<RBatchBuffer> materialBuffer;
    bool isEnable = false;
    bool isRegistered = false;
};

}  // namespace skiff
