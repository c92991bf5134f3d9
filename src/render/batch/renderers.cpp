#include "render/batch/renderers.h"

#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/ordered_map.h"
#include "object/node.h"
#include "render/batch/batch_engine.h"
#include "render/batch/draw_culling.h"
#include "render/batch/shaders.h"
#include "render/components/renderer.h"
#include "render/objects/material_object.h"

namespace skiff {
namespace {

struct State {
    bool isInitialize = false;
    /// A set, in the order they woke.
    OrderedMap<RGUIRenderer*, bool> waitAddBatchDraws;
};
State state;

bool IsAdmitting() {
    return state.isInitialize && RBatchEngine::isUseRBatchDraw;
}

bool IsMaterialReady(const RGUIRenderer& renderer) {
    const RBatchMaterial& material = renderer.batchData.batchMaterial;
    return material.GetBatchForwardIndex() >= 0 && RBatchShaders::IsUseBatch(material.material.Get());
}

void Admit(RGUIRenderer& renderer) {
    const ComType kind = renderer.comType;
    const bool isMeshMadeByHost = kind == ComType::ParticleSystem || kind == ComType::SkinnedMeshRenderer;
    if (isMeshMadeByHost && SystemInfos::s_isInsideNetWork) {
        // Effects bring host particle systems by the hundred, so each of those is told of once; a skinned body is told
        // of at every admission.
        const std::string text =
            Format("[RBatchDraws] the batch renderer cannot draw a host {0}: {1}", kind, renderer.node->GetDebugName());
        if (kind == ComType::ParticleSystem) {
            WebGLLogs::LogError(WebGLLogType::Error_One, text);
        } else {
            Log::Error(text);
        }
    }
    if (renderer.GetMeshFilter()) {
        RBatchDrawCulling::TryAddCullingRenderer(renderer);
    } else if (!isMeshMadeByHost && kind != ComType::TrailRenderer) {
        Log::Error("[RBatchDraws] 该Renderer暂不支持Rbatch，等待研发或重制!: {0}, {1}", renderer.node->GetDebugName(),
                   kind);
    }
}

}  // namespace

void RBatchRenderers::Initialize() {
    state.isInitialize = true;
    if (!RBatchEngine::isUseRBatchDraw) state.waitAddBatchDraws.clear();
}

void RBatchRenderers::OnGameStop() {
    state = {};
}

void RBatchRenderers::OnMonitorRenderBegin() {
    // Before the start those that woke are only remembered, for the start to take up.
    if (!state.isInitialize) return;
    auto& waiting = state.waitAddBatchDraws;
    for (auto entry = waiting.begin(); entry != waiting.end();) {
        RGUIRenderer& renderer = *entry->first;
        if (!IsMaterialReady(renderer)) {
            ++entry;
            continue;
        }
        entry = waiting.erase(entry);
        Admit(renderer);
    }
}

void RBatchRenderers::OnAwakeInNodeTree(RGUIRenderer& renderer) {
    if (!state.isInitialize || RBatchEngine::isUseRBatchDraw) state.waitAddBatchDraws[&renderer] = true;
}

void RBatchRenderers::OnEnableInNodeTree(RGUIRenderer& renderer) {
    // As on admission, only a renderer with a mesh filter: a skinned body that the host draws in forward frames would
    // otherwise be drawn unskinned, beside the GPU-skinned one, from the moment its node is enabled.
    if (IsAdmitting() && renderer.GetMeshFilter()) RBatchDrawCulling::TryAddCullingRenderer(renderer);
}

void RBatchRenderers::OnDisableInNodeTree(RGUIRenderer& renderer) {
    RBatchDrawCulling::TryRemoveCullingRenderer(renderer);
}

void RBatchRenderers::OnDestroyInNodeTree(RGUIRenderer& renderer) {
    state.waitAddBatchDraws.erase(&renderer);
    RBatchDrawCulling::TryRemoveCullingRenderer(renderer);
}

}  // namespace skiff
