#pragma once

#include "host/render/culling.h"
#include "host/render/projector.h"
#include "render/pipeline/features.h"
#include "render/pipeline/util.h"

namespace skiff {

/// Draws the renderers in a projector's beam once more, with the projector's material. That material is given
/// "_ProjectionMatrix", from the world to texture coordinates in x and y and the share of the beam's length in z.
class Projection : public IFeature {
public:
    /// A later change to the projector's shape takes effect when it is set again.
    void SetProjector(host::Projector* value);
    void SetIsDraw(bool value) { isDraw = value; }
    void SetIsInTransparent(bool value) { isTransparent = value; }
    /// As the projector stood at the last culling.
    Vector3 LocalToWorld(Vector3 localPos) const { return localToWorldMatrix.MultiplyPoint3x4(localPos); }

    using IFeature::Execute;
    void Execute(PassEvent evt, PipelineContext& context) override;

protected:
    static host::PropertyId GetProjectionMatrixId();

    /// The camera's, with the beam in place of its view.
    host::CullingParameters GetCullingParameters(const PipelineContext& context);
    /// Aims the projector's material from where the beam was last culled, and draws what was culled with it unless
    /// drawing is off.
    void RenderInCullingResults(PipelineContext& context, const host::CullingResults& culled);
    DrawGroup GetDrawGroup() const { return isTransparent ? DrawGroup::Transparent : DrawGroup::Opaque; }

    Ref<host::Projector> projector;
    bool isDraw = true;
    bool isTransparent = false;
    host::CullingResults cullingResults;

private:
    Matrix4x4 projectionMatrix;
    /// The beam's corners in the projector's space. Bit 0 of the index is up, bit 1 right and bit 2 far.
    std::array<Vector3, 8> verticesVS;
    Matrix4x4 localToWorldMatrix;
};

}  // namespace skiff
