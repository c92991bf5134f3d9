/*
 * Advances a node's rotation each update by speed, frame time and factor, then reports the
 * renderers cached on the first turn to the batch draw.
 */
#include "scene/nodes/rotate_this.h"

#include <cmath>

#include "core/scheduling/frame_time.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_part.h"

namespace skiff {

void RSceneRotateThis::ReadData(const RSceneData& sceneData, const SceneRotateThisItem& item) {
    rotationVec = sceneData.GetFloat3(item.rotationSpeedId);
    rotateSpeedRadio = item.rotationSpeedRadio;
}

void RSceneRotateThis::Update() {
    if (!node) return;
    // A factor that is not a number would leave the node's pose not a number for good.
    const Vector3 step = rotationVec * SRPTime::GetDeltaTime() * rotateSpeedRadio;
    if (!std::isfinite(step.x) || !std::isfinite(step.y) || !std::isfinite(step.z)) return;
    // 90 degrees a second about y, over 0.02 seconds with a factor of 0.5, gives a step of 0.9
    // degrees.
    node->GetTransform().Rotate(step);
    if (!std::exchange(hasGathered, true)) nodeTree.GetRendererNodesInChildren(renderers, node, true);
    if (!sceneBatchDraw) return;
    for (RSceneRendererNode* renderer : renderers) sceneBatchDraw->OnRendererMatrixChange(*renderer);
}

void RSceneRotateThis::ForgetRenderers() {
    renderers.clear();
    // A node of another kind keeps turning, but `hasGathered` stays set, so the emptied list is
    // not filled again.
    if (dynamic_cast<RSceneRendererNode*>(node)) node = nullptr;
}

}  // namespace skiff
