/*
 * Decides which component kinds get a host component, and turns sets of kinds into bit groups and
 * back. Initialize reads the colour space and marks the excluded kinds; MarkExcludeComponentTypes
 * may run again later, and the lookups consult the mask as it stands at each call. Lists made from
 * a group are cached in state and handed out as spans. That state is shared without a lock, so its
 * users must stay on one thread.
 */
#include "object/com_core.h"

#include "host/base/log.h"
#include "host/gfx/graphics.h"
#include "object/com_kinds.h"
#include "object/data/datas.h"
#include "object/entity.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/ui_math.h"

namespace skiff {
namespace {

constexpr int kTransformGroup = ComponentTypeMask(ComType::Transform);
// The named bits end with the last host-backed kind.
static_assert(ToUnderlying(RGUICore::ComponentTypeMask::Light) == ComponentTypeMask(ComType::Light) &&
              ToUnderlying(ComType::Light) + 1 == kHostComTypeCount);

struct State {
    bool isBatchDrawing = false;
    int excludeComponentGroupId = 0;
    // Black converts to black, so the pair is a valid cache entry from the start.
    Color lastGammaVertexColor = Color::Black();
    Color lastLinearVertexColor = Color::Black();
    // Entries are filled once and not erased, and a rehash leaves the vectors where they are, so
    // spans handed out earlier stay valid.
    std::unordered_map<int, std::vector<ComType>> comTypesOfGroup;
    std::unordered_map<int, std::vector<HostComponentType>> hostTypesOfGroup;
} state;

const HostComponentType* FindHostType(ComType kind) {
    const ComKind* row = IsHostBacked(kind) ? ComKinds::Find(kind) : nullptr;
    return row && row->hostType.type ? &row->hostType : nullptr;
}

}  // namespace

void RGUICore::Initialize() {
    defaultWhiteTexture = RTextures::GetWhiteTexture();
    isLinearColorSpace = host::Graphics::GetActiveColorSpace() == host::ColorSpace::Linear;
    // The batch renderer starts later and marks them again from its own settings; until then they follow its
    // switches as they stand, which a restart keeps from the run before.
    MarkExcludeComponentTypes(RBatchEngine::isUseRBatchDraw, RBatchCore::isStripRenderer);
}

void RGUICore::MarkExcludeComponentTypes(bool isUseRBatchDraw, bool isStripRenderer) {
    state.isBatchDrawing = isUseRBatchDraw;
    // Each call replaces the earlier choice, and with batch drawing off nothing is excluded.
    state.excludeComponentGroupId = 0;
    if (!isUseRBatchDraw) return;

    const auto exclude = [](std::initializer_list<ComType> kinds) {
        state.excludeComponentGroupId |= CalcComponentGroupId(kinds);
    };
    // These give 8192 + 32768 + 1024 = 41984; stripping the renderers adds 32 + 64, for 42080.
    exclude({ComType::Volume, ComType::Projector, ComType::ReflectionProbe});
    if (isUseRAnimator) exclude({ComType::Animator, ComType::Animation});
    if (isStripRenderer) exclude({ComType::MeshFilter, ComType::MeshRenderer});
}

bool RGUICore::IsBatchDrawing() {
    return state.isBatchDrawing;
}

int RGUICore::GetExcludeComponentGroupId() {
    return state.excludeComponentGroupId;
}

const HostComponentType* RGUICore::GetOrvelComponentType(ComType kind) {
    return (uiComponentGroupId | state.excludeComponentGroupId) & skiff::ComponentTypeMask(kind) ? nullptr
                                                                                                 : FindHostType(kind);
}

// Compares exact types in ascending order of kind, so a class derived from a known host type is
// not recognised as that type.
std::optional<ComType> RGUICore::TryConvertOrvelComToRGUICom(const std::type_info& hostType, bool isExcludeUI) {
    for (int value = 0; value < kHostComTypeCount; ++value) {
        const auto kind = static_cast<ComType>(value);
        const HostComponentType* candidate = isExcludeUI ? GetOrvelComponentType(kind) : FindHostType(kind);
        if (candidate && *candidate->type == hostType) return kind;
    }
    return std::nullopt;
}

int RGUICore::CalcComponentGroupId(const host::GameObject& object) {
    int groupId = kTransformGroup;
    for (const Ref<host::Component>& held : object.GetComponents()) {
        const host::Component& component = *held;
        // Passing false counts UI and excluded kinds too. A type with no kind becomes Max, which
        // adds no bit.
        groupId |=
            skiff::ComponentTypeMask(TryConvertOrvelComToRGUICom(typeid(component), false).value_or(ComType::Max));
    }
    return groupId;
}

int RGUICore::CalcComponentGroupId(std::span<const HostComponentType> types) {
    int groupId = kTransformGroup;
    for (const HostComponentType& type : types) {
        if (!type.type) continue;
        groupId |= skiff::ComponentTypeMask(TryConvertOrvelComToRGUICom(*type.type, false).value_or(ComType::Max));
    }
    return groupId;
}

int RGUICore::CalcComponentGroupId(std::span<const ComType> kinds) {
    int groupId = 0;
    for (const ComType kind : kinds) groupId |= skiff::ComponentTypeMask(kind);
    return groupId;
}

int RGUICore::CalcComponentGroupIdExcludeUI(int componentGroupId) {
    // With no exclusions, 71 (Transform, RectTransform, CanvasRenderer, MeshRenderer) loses the UI
    // bits 2 and 4 and gives 65. Transform is in neither mask, so its bit is in each result.
    return (componentGroupId | kTransformGroup) & ~(uiComponentGroupId | state.excludeComponentGroupId);
}

int RGUICore::GetComponentGroupId(int rguiDataId, int comblockId) {
    const RGUIData* data = RGUIDatas::GetRGUIData(rguiDataId);
    // A file that is not found and a block index out of range are both logged and give 0, the
    // empty group.
    if (data && comblockId >= 0 && comblockId < std::ssize(data->comBlockPool)) {
        return data->comBlockPool[comblockId].componentGroupId;
    }
    Log::Error("[RGUICore] GetComponentGroupId, rguiData不存在, BigBug!!! {0}, {1}", rguiDataId, comblockId);
    return 0;
}

std::span<const ComType> RGUICore::GetComTypes(int componentGroupId) {
    const auto [entry, isNew] = state.comTypesOfGroup.try_emplace(componentGroupId);
    // Testing isNew in the loop condition skips the work for a cached group. 65 has bits 0 and 6
    // and gives Transform and MeshRenderer; bits from kHostComTypeCount up are ignored.
    for (int value = 0; isNew && value < kHostComTypeCount; ++value) {
        if (componentGroupId >> value & 1) entry->second.push_back(static_cast<ComType>(value));
    }
    return entry->second;
}

std::span<const HostComponentType> RGUICore::GetComponentTypes(int componentGroupId, bool isExcludeTransform) {
    // The key holds only the kinds that count, so that it stays right when the exclusions change.
    const int unwanted =
        uiComponentGroupId | state.excludeComponentGroupId | (isExcludeTransform ? kTransformGroup : 0);
    const auto [entry, isNew] = state.hostTypesOfGroup.try_emplace(componentGroupId & ~unwanted);
    if (isNew) {
        entry->second.push_back(HostComponentType::Of<RGUIEntity>());
        // Uses the trimmed key, not the argument, so FindHostType can be asked without checking
        // the exclusions again.
        for (const ComType kind : GetComTypes(entry->first)) {
            if (const HostComponentType* type = FindHostType(kind)) entry->second.push_back(*type);
        }
    }
    return entry->second;
}

Color RGUICore::ConvertToLinear(Color color) {
    // Consecutive vertices mostly share one colour, and a conversion takes three powers.
    if (color != state.lastGammaVertexColor) {
        // Both halves of the pair are replaced together, so that a repeat of this colour returns
        // its own result.
        state.lastGammaVertexColor = color;
        state.lastLinearVertexColor = RGUIBatchUtility::GammaToLinearSpace(color);
    }
    return state.lastLinearVertexColor;
}

}  // namespace skiff
