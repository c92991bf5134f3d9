#pragma once

#include <array>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "core/native_mems.h"
#include "host/base/ref.h"
#include "host/math/matrix.h"
#include "render/batch/batch_materials.h"
#include "render/pipeline/features.h"
#include "scene/scene_part.h"

namespace skiff {

namespace host {
struct RendererSettings;
}

class RBatchBuffer;
class RBatchCommandBuffer;
class RMaterial;
class RMesh;
class RMeshRenderer;
class RSceneLightmap;
class RSceneReflectionProbes;
class RScenePlantsInstance;
class RSceneSkybox;
class RTexture;
class RTexture2D;

/// Draws the batch-drawable renderers of one scene through the batch renderer's buffers: each renderer becomes a draw
/// item with a prepared row of 13 float4, items are grouped by shader program and render queue, and in each group the
/// copies of one mesh and one material are drawn together by instancing from a dynamic buffer, the rest one by one from
/// static buffers. Every camera render of the scene's camera culls a slice of the items against the frustum, resolves
/// what they still lack, repacks the instanced rows whose occupants changed, and draws sky, groups and plants into one
/// command buffer. Renderers marked as shadow receivers are handed to the projected-shadow pass in batch frames.
///
/// A scene row is laid out as follows, and differs from the rows of the batch renderer's own renderers after row 7:
///
/// | float4 | content |
/// |---|---|
/// | 0-3 | rows of the local-to-world matrix |
/// | 4-7 | rows of the world-to-local matrix |
/// | 8 | lightmap scale and offset |
/// | 9 | (lightmap index, 0, 0, 0); negative for none |
/// | 10-12 | zero |
///
/// While it draws, the global int "_IsSceneBatchRow" is 1, so that the shaders read rows 8 and 9 as the lightmap's and
/// give every instance the draw's own material and slice rows.
///
/// The part owns its items, native arrays and buffers, and a private clone of each material, which it gives back to the
/// material database in `Release`. Items live in flat arrays that keep their capacity from one scene to the next.
class RSceneBatchDraw final : public IRScenePart, public IFeature {
public:
    /// Copies of one mesh and material in one group that are instanced rather than drawn one by one.
    static constexpr int useDrawInstanceCountLimit = 2;
    /// Rows of one buffer.
    static constexpr int kRowsPerBuffer = 1024 / 13;
    /// Units of the time-sliced frustum test per camera render.
    static constexpr int kFrustumCullBudget = 600;

    /// Draw calls and triangles of the current frame, for the frame-rate overlay.
    static inline int totalDc = 0;
    static inline int totalTriangle = 0;

    struct BatchGroupItem;

    struct MaterialItem {
        RMaterial* sharedMaterial = nullptr;
        /// Holds the clone, which the material database made for this item.
        RBatchMaterial batchMaterial;
        std::string keywordStr;
        int32_t programHash = 0;
        int renderQueue = 0;
        int forwardPassIndex = -1;
        int cullMode = 2;
        /// Its constants, one float4 per batched property of its shader.
        NativeArray<Vector4> data;
        int cbufferId = -1, cbufferOffset = 0, cbufferStride = 0;
        int textureIndexBufferOffset = 0, textureIndexBufferStride = 0;
        /// Its place in `allBatchMaterials`, which orders the items of one mesh within a group.
        int index = 0;
        /// The group of its program and render queue, once its first item has joined it.
        BatchGroupItem* group = nullptr;
    };

    struct DrawInstanceItem;

    /// The fields that every camera's walk over all items reads come first, in one cache line.
    struct alignas(64) DrawItem {
        /// The fields' own initial values are all that a new item takes: with a constructor of its own, an item made
        /// in place is not first cleared whole, a string operation whose start costs more than the stores.
        DrawItem() {}

        RSceneRendererNode* rendererNode = nullptr;
        RMesh* drawMesh = nullptr;
        RTexture2D* lightmap = nullptr;
        RTexture2D* shadowMask = nullptr;
        RTexture* specCubeTexture = nullptr;
        DrawInstanceItem* ownDrawInstance = nullptr;
        int triangleCount = 0;
        bool frustumVisibility = false;
        /// Its node's `IsActive`, read again only when some renderer node's may have changed.
        bool isNodeActive = false;
        bool isDraw = true;
        bool isUseQuickCull = false;
        uint32_t visitSerial = 0;
        int layer = 0;

        /// Its node's place in the renderer list, plus 1; tells the occupants of dynamic slots apart.
        int batchDataHashCode = 0;
        bool isBoundsVaild = false;
        Vector3 center, extents;
        int sortMeshId = 0;
        int lightmapIndex = -1;
        MaterialItem* materialItem = nullptr;
        int cbufferId = -1, cbufferOffset = 0;
        int overrideCBufferOffset = -1;
        /// It moved since its instance was last repacked, so its slot is written even though its occupant stays.
        bool isRowMoved = false;
    };

    struct DrawInstanceItem {
        /// Its copies: a run of its group's items, which stay where they are while the scene is shown.
        std::span<DrawItem* const> drawList;
        /// Their `batchDataHashCode`s in the same order, so that a repack reads a copy's row fields only for a slot
        /// whose occupant changed.
        std::span<const int32_t> drawHashCodes;
        /// Its copies whose `isRowMoved` is set.
        int movedRowCount = 0;
        RMesh* drawMesh = nullptr;
        int triangleCount = 0;
        RTexture2D* lightmap = nullptr;
        RTexture2D* shadowMask = nullptr;
        RTexture* specCubeTexture = nullptr;
        MaterialItem* materialItem = nullptr;
        int cbufferId = -1, cbufferOffset = 0;
        bool needUpdateData = false;
        /// Its copies that the last camera render found visible; counted again whenever one of them changes.
        int visibleCount = 0;
    };

    struct BatchGroupItem {
        /// Empties its lists, which keep their room.
        void Clear();

        std::vector<MaterialItem*> materialSet;
        std::vector<DrawItem*> drawList;
        /// Its instances, which lie in `allDrawInstances`.
        std::vector<DrawInstanceItem*> drawInstanceList;
        std::vector<DrawItem*> batchDrawList;
        /// Where each run of copies of one mesh and one material in `drawList` ends, in order.
        std::vector<uint32_t> runEnds;
        int renderQueue = 0;
        int32_t programHash = 0;
    };

    /// An item's place in the order of its group, with the item.
    struct SortKey {
        uint64_t order = 0;
        DrawItem* item = nullptr;
    };

    struct DynamicBufferItem {
        /// The slots' rows and their occupants, which only a repack reads; given back at `ReleaseRenderers`. A slot
        /// starts at a whole number of rows, and its occupant lies at that number.
        NativeArray<Vector4> data;
        NativeArray<int32_t> dataHashCodes;
        std::unique_ptr<RBatchBuffer> buffer;
        bool isDirty = false;
        int dirtyStartPos = -1, dirtyEndPos = -1;
    };

    struct OverrideBatchBufferItem {
        /// Given back at `ReleaseRenderers`, as no node moves the scene's rows after it.
        NativeArray<Vector4> data;
        std::unique_ptr<RBatchBuffer> buffer;
        bool isDirty = false;
        int length = 0;
    };

    explicit RSceneBatchDraw(bool isUIScene);
    ~RSceneBatchDraw() override;

    void Initialize(RScene& scene) override;
    void Release() override;
    /// Takes the scene's shadow receivers out of the shadow pass and gives back its rows where buffers hold them, and
    /// the blocks that its repacks and moves wrote into. Until its release the scene draws what it drew last, and reads
    /// no renderer node, since the next scene has taken them.
    void ReleaseRenderers() override;
    void OnMonitorRenderBegin(const BasePipelineContext& context) override;
    void OnCameraRenderBegin(const BasePipelineContext& context) override;
    void OnLightmapChange() override;
    void OnRendererMatrixChange(RSceneRendererNode& node) override;
    /// In forward frames under the open batch renderer, the renderers that this draw leaves alone (materials without a
    /// batch layout, and the shaders that draw through renderers of their own) show only through their mesh renderers.
    bool IsDrawnByMeshRenderer(const RMaterial& material) const override;

    using IFeature::Execute;
    void Execute(PassEvent passEvent, PipelineContext& context) override;
    void Execute(ProcessStep step, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::None; }

    bool IsInitialize() const { return isInitialize; }
    std::span<const DrawItem> GetDrawItems() const { return allDrawList; }
    std::span<const std::unique_ptr<BatchGroupItem>> GetGroups() const { return batchGroupList; }
    std::span<const std::unique_ptr<MaterialItem>> GetMaterialItems() const { return allBatchMaterials; }
    int GetMaterialBufferCount() const { return static_cast<int>(materialBuffers.size()); }
    int GetStaticBufferCount() const { return static_cast<int>(staticBatchBuffers.size()); }
    int GetDynamicBufferCount() const { return static_cast<int>(dynamicBuffers.size()); }
    const DynamicBufferItem& GetDynamicBuffer(int index) const { return *dynamicBuffers[index]; }
    int GetFrustumCullIndex() const { return frustumCullIndex; }
    int GetShadowReceiverCount() const { return static_cast<int>(receiveShadowRendererNodes.size()); }
    /// Float4 uploaded to the dynamic buffers since the last call, and the first float4 of the last upload.
    struct UploadCount {
        int float4Count = 0;
        int lastOffset = -1;
    };
    UploadCount TakeDynamicUploads() { return std::exchange(dynamicUploads, {}); }

private:
    /// How a scene renderer of a material is drawn: by this draw, by its own mesh renderer (no batch layout), or, for
    /// the shaders that draw through renderers of their own, by a renderer component that whole batch frames draw.
    enum class DrawnBy : uint8_t { SceneBatch, MeshRenderer, RendererComponent };

    void CreateDrawList();
    /// An item's rows 0-9 in the rows of all items, which lie in the order of the items; its rows 10-12 are zero, and
    /// written only where its row block is copied.
    std::span<Vector4> RowsOf(const DrawItem& item);
    /// Rows 0-7 from the pose, 8-9 from the lightmap.
    void CalcBatchData(const DrawItem& item);
    /// The same from a world matrix and renderer already at hand.
    void WriteBatchData(const DrawItem& item, const Matrix4x4& localToWorld, RMeshRenderer& renderer);
    /// Rows 8 and 9.
    static void WriteLightmapRows(const host::RendererSettings& settings, Vector4* rows);
    /// Items' inverse rows that wait to be worked out four at a time, a matrix to a lane, as a scene's thousands of
    /// items are made. Each points at its node's world matrix, which the transform keeps in place: the draw list
    /// moves no node and makes no matrix stale while it waits.
    struct PendingInverses {
        static constexpr std::size_t kLanes = 4;
        void Add(const Matrix4x4& localToWorld, Vector4* rows);
        /// Works out those left one by one, to the same bits.
        void Finish();

        std::array<const Matrix4x4*, kLanes> poses{};
        std::array<Vector4*, kLanes> inverseRows{};
        std::size_t count = 0;
    };
    PendingInverses pendingInverses;
    /// The pose that the form without row buffers draws an item with.
    Matrix4x4 LocalToWorld(const DrawItem& item);
    static DrawnBy ClassifyMaterial(const RMaterial& material);
    MaterialItem* GetOrCreateMaterialItem(RMaterial* sharedMaterial, bool isOddNegativeScaling);
    void CreateBatchGroups();
    void CreateMaterialBuffers();
    void CalcGroupBatchDrawAndInstance();
    void CreateStaticBatchBuffers();
    void CreateDynamicBatchBuffers();

    bool IsSceneCamera(const BasePipelineContext& context) const;
    void UpdateFrustumCull(const BasePipelineContext& context);
    void UpdateVisibilitys(const BasePipelineContext& context);
    /// Whether the item is drawn at this camera render; a change tells its instance to repack.
    bool UpdateVisibility(DrawItem& item, int mask);
    void UpdateOverrideBatchBuffer();
    void UpdateDynamicBatchBuffer();
    void UpdateTextureIndexBuffer();
    void Draw(BasePipelineContext& context);
    void DrawBatchGroupInBatch(RBatchCommandBuffer& cmd, std::span<DrawItem* const> list);
    void DrawBatchGroupInInstance(RBatchCommandBuffer& cmd, std::span<DrawInstanceItem* const> list);
    void BindMaterial(RBatchCommandBuffer& cmd, const MaterialItem& material) const;

    const bool isUIScene;
    bool isInitialize = false;
    RScene* scene = nullptr;
    RSceneLightmap* sceneLightmap = nullptr;
    RSceneReflectionProbes* reflectionProbes = nullptr;
    RSceneSkybox* sceneSkybox = nullptr;
    RScenePlantsInstance* plantsInstance = nullptr;
    /// Renderers that projected shadows fall on, registered with the shadow pass until the scene lets them go.
    std::vector<const RSceneRendererNode*> receiveShadowRendererNodes;
    std::map<RMaterial*, MaterialItem*> materialDic;
    std::map<RMaterial*, MaterialItem*> oddNegativeScalingMaterialDic;
    std::vector<std::unique_ptr<MaterialItem>> allBatchMaterials;
    std::vector<std::unique_ptr<RBatchBuffer>> materialBuffers;
    std::vector<DrawItem> allDrawList;
    /// The renderer nodes' count of activity changes when the items last read their nodes; 0 before the first read.
    uint64_t readActivityChanges = 0;
    /// Items whose frustum result changed since the last camera render; room for all is reserved in these lists.
    std::vector<DrawItem*> frustumChangedItems;
    /// Items in the view of an active node that still lack something to be drawn: with the changed ones, the only
    /// items whose visibility can change while no renderer node's activity does.
    std::vector<DrawItem*> pendingItems;
    std::vector<DrawItem*> visitedItems;
    /// Marks the items of one visit, so that an item in both lists is visited once.
    uint32_t visitSerial = 0;
    /// Set while every item must be walked, as at first and after the lightmaps changed.
    bool isWalkNeeded = true;
    /// Some camera has resolved items since they were made or last made to forget their lightmaps.
    bool isAnyItemResolved = false;
    /// The rows that every item computes, ten float4 each, in one block.
    NativeArray<Vector4> allDrawRows;
    /// By the renderer node's index in its scene; none for a node that is not batch-drawn.
    std::vector<DrawItem*> allDrawDic;
    /// How each material of the scene is drawn, and its items for ordinary and for mirrored renderers.
    struct JudgedMaterial {
        const RMaterial* material = nullptr;
        DrawnBy drawnBy = DrawnBy::MeshRenderer;
        std::array<MaterialItem*, 2> items{};
    };
    /// Judges a material of the scene that is not in the table yet, and enters it. What it gives stays until the next
    /// entry.
    JudgedMaterial& JudgeNew(const RMaterial& material);
    /// Open addressing by the material's address, at most half full; the room is kept from one scene to the next. A
    /// scene's renderers take turns among a few dozen materials, which a lookup finds at its first probe as a rule.
    std::vector<JudgedMaterial> judgedMaterials;
    int judgedMaterialCount = 0;
    std::vector<std::unique_ptr<BatchGroupItem>> batchGroupList;
    /// The groups of an earlier scene, emptied, so that the next scene's lists grow into room that they already have.
    std::vector<std::unique_ptr<BatchGroupItem>> spareGroups;
    /// The instances of every group, made in place; the room is kept from one scene to the next.
    std::vector<DrawInstanceItem> allDrawInstances;
    /// What the instances' `drawHashCodes` lie in.
    std::vector<int32_t> allInstanceHashCodes;
    /// Room for ordering the items of a group, kept from one scene to the next.
    std::vector<SortKey> sortKeys, spareSortKeys;
    std::vector<std::unique_ptr<RBatchBuffer>> staticBatchBuffers;
    std::vector<std::unique_ptr<DynamicBufferItem>> dynamicBuffers;
    std::unique_ptr<OverrideBatchBufferItem> overrideBatchBuffer;
    std::unique_ptr<RBatchBuffer> textureIndexBuffer;
    int frustumCullIndex = -1;
    bool isUseLog = false;
    bool isUseDebug = false;
    bool isRegistered = false;
    /// Set from `ReleaseRenderers` until the next `Initialize`.
    bool isRenderersReleased = false;
    UploadCount dynamicUploads;
};

}  // namespace skiff
