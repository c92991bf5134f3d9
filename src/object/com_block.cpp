/*
 * Keeps the components of one node and passes the node's life, UI pass, raycast, layout and mesh
 * calls on to them. ReadInPool fills the block from a data file or from the entity's component
 * group, and GetOrAddCom adds more later; both end in InternalOnAddCom, which appends to blockList
 * and updates the kind bits, family indexes and step masks that let other methods skip work. The
 * indexes and masks hold places in blockList, so they rely on components staying where they were
 * appended until Release resets everything together.
 */
#include "object/com_block.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <limits>

#include "host/base/log.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "object/data/data.h"
#include "object/entity.h"
#include "object/object_engine.h"
#include "object/pools.h"

namespace skiff {
namespace {

/// The flip is outside the family, whose members make an image keep its colours in its vertices.
bool ModifiesMesh(ComType kind) {
    return ComFamilies::meshModiferTypes.Contains(kind) || kind == ComType::UIFlippable;
}

bool IsEnabledModifier(const RGUICom* com) {
    return com->isEnabled && ModifiesMesh(com->comType);
}

using StepPlaces = uint16_t;
constexpr std::size_t kMaskedPlaces = std::numeric_limits<StepPlaces>::digits;

/// The first place from `place` on whose component has the step of `places`.
std::size_t NextStepPlace(StepPlaces places, std::size_t place) {
    // Places from 16 on have no bit, so each counts as having the step. Returning here also keeps
    // the shift below the width of unsigned.
    if (place >= kMaskedPlaces) return place;
    // With places 36 (bits 2 and 5) and place 3, rest is 4, which has two trailing zeros, so the
    // answer is 5. With no bit left the answer is 16, where the caller's loop ends or goes on to
    // the unmasked places.
    const unsigned rest = unsigned{places} >> place;
    return rest == 0 ? kMaskedPlaces : place + static_cast<std::size_t>(std::countr_zero(rest));
}

/// The host type that a component of this kind needs on its scene object, if any.
const HostComponentType* GetWrappedType(ComType kind) {
    return kind == ComType::Transform ? nullptr : RGUICore::GetOrvelComponentType(kind);
}

/// One of a node's three layout sizes, while the components have their say.
struct SizeVote {
    void Offer(float value, int valuePriority) {
        // The negated test refuses NaN along with negative values. Offers of 10 and 30 at priority
        // 0 give 30; a later 5 at priority 1 replaces it, and from then on priority 0 is ignored.
        if (!(value >= 0) || valuePriority < priority) return;
        size = valuePriority > priority ? value : std::max(size, value);
        priority = valuePriority;
    }

    float size = 0;
    int priority = INT_MIN;
};

}  // namespace

void RGUIComBlock::Coms::reserve(std::size_t room) {
    if (room <= capacity) return;
    auto moved = std::make_unique<RGUICom*[]>(room);
    std::copy(begin(), end(), moved.get());
    more = std::move(moved);
    capacity = static_cast<uint32_t>(room);
}

// Sets comType and node before any hook can run, but does not list the component: the caller does
// that through InternalOnAddCom.
RGUICom* RGUIComBlock::TakeCom(ComType kind) const {
    RGUICom* com = RGUIPools::GetCom(kind);
    if (com) {
        com->comType = kind;
        com->node = node;
    }
    return com;
}

void RGUIComBlock::ReadInPool(RGUIData* data, int comblockId) {
    if (!data) return NoneReadInPool();
    const std::span<const RGUIData::ComItem> items = data->GetComItems(comblockId);
    blockList.reserve(blockList.size() + items.size());
    for (const RGUIData::ComItem& item : items) {
        if (kinds[ToUnderlying(item.poolType)]) continue;
        RGUICom* com = TakeCom(item.poolType);
        if (!com) continue;
        com->SetIsEnabled(item.isEnabled, false);
        // A component whose record fails to read is still listed below, so that Release can give
        // it back to its pool.
        RunGuarded([&] { com->OnReadInPool(data, item.poolIndex); });
        InternalOnAddCom(com, item.poolType);
    }
}

void RGUIComBlock::NoneReadInPool() {
    const int groupId = node->GetEntity()->componentGroupId;
    if (groupId == 0) Log::Error("[RGUIEntity] NoneReadInPool BigBug!!!, componentGroupId为0,  {0}", node->GetName());
    if (groupId < 1) return;
    const std::span<const ComType> groupKinds = RGUICore::GetComTypes(groupId);
    blockList.reserve(blockList.size() + groupKinds.size());
    for (const ComType kind : groupKinds) GetOrAddCom(kind);
}

// Works in a fixed order: what the kind depends on, the host component, the hooks that the node
// has already passed, and last the listing. Until then GetCom does not find the new component.
// Link is not among the hooks replayed here.
RGUICom* RGUIComBlock::GetOrAddCom(ComType kind) {
    if (RGUICom* existing = GetCom(kind)) return existing;

    if (RGUICore::IsRequireCanvasRenderer(kind) && !node->canvasRenderer) GetOrAddCom(ComType::CanvasRenderer);
    if (RGUICore::IsRequireRectTransform(kind) && !node->rectTransform) {
        Log::Error("[RGUIComBlock] GetOrAddCom BigBug!!！请确保在Add到RectTransform下, {0}", kind);
    }
    // Needs no check, as an existing filter is simply returned. A group of 65 (Transform and
    // MeshRenderer) thus ends as 97, with MeshFilter's 32.
    if (kind == ComType::MeshRenderer) GetOrAddCom(ComType::MeshFilter);
    if (const HostComponentType* type = GetWrappedType(kind); type && node->GetGameObject()) {
        type->GetOrAdd(*node->GetGameObject());
    }

    RGUICom* com = TakeCom(kind);
    if (!com) return nullptr;
    // One guard spans all the hooks, so an exception skips the remaining ones, yet the component
    // is listed afterwards all the same.
    RunGuarded([&] {
        com->NoneReadInPool();
        com->SetIsEnabled(true, false);
        if (node->activeState >= ActiveState::Awake) com->OnAwakeInNodeTree();
        if (node->activeState != ActiveState::Enable) return;
        com->OnEnableInNodeTree();
        // Not being in the block yet, it has missed the news if that switched the node off.
        if (node->activeState != ActiveState::Enable) com->OnDisableInNodeTree();
    });
    InternalOnAddCom(com, kind);
    return com;
}

void RGUIComBlock::InternalOnAddCom(RGUICom* com, ComType kind) {
    // Taken before push_back, so it is the place that the component is about to fill. It must stay
    // below 255, which At reads as no member.
    const auto position = static_cast<uint8_t>(blockList.size());
    if (ComFamilies::layoutGroupTypes.Contains(kind)) firstLayoutGroupTypeIndex = position;
    if (ComFamilies::selectableTypes.Contains(kind)) firstSelectableTypeIndex = position;
    if (ComFamilies::rendererTypes.Contains(kind)) firstRendererIndex = position;
    if (ComFamilies::graphicTypes.Contains(kind)) firstGraphicTypeIndex = position;
    if (ComFamilies::textTypes.Contains(kind)) firstTextTypeIndex = position;
    if (ComFamilies::imageTypes.Contains(kind)) firstImageTypeIndex = position;
    if (ComFamilies::rawImageTypes.Contains(kind)) firstRawImageTypeIndex = position;
    if (ComFamilies::toggleTypes.Contains(kind)) firstToggleTypeIndex = position;
    if (ModifiesMesh(kind)) hasMeshModifier = true;
    if (kind == ComType::CanvasGroup) firstCanvasGroupTypeIndex = position;
    // A kind without a row gets all three bits, so that it is asked rather than missed. Place 3
    // sets the value 8; from place 16 on no bit is needed, since NextStepPlace stops at each such
    // place.
    if (const ComKind* row = ComKinds::Find(kind); position < kMaskedPlaces) {
        const auto bit = static_cast<StepPlaces>(1u << position);
        if (!row || row->hasCalcLayout) calcLayoutPlaces |= bit;
        if (!row || row->hasControlLayout) controlLayoutPlaces |= bit;
        if (!row || row->hasRender) renderPlaces |= bit;
    }

    node->GetEntity()->componentGroupId |= ComponentTypeMask(kind);
    blockList.push_back(com);
    kinds[ToUnderlying(kind)] = true;
}

void RGUIComBlock::Release() {
    if (RGUIEngine::isDebug && !blockList.empty()) CheckAgainstEntity();
    CallEach([](RGUICom* com) { RGUIPools::ReleaseCom(com->comType, com); });

    blockList.clear();
    kinds.reset();
    node = nullptr;
    hasMeshModifier = false;
    calcLayoutPlaces = controlLayoutPlaces = renderPlaces = 0;
    // An index left over from the last node would make At read a place that the next node has not
    // filled.
    firstLayoutGroupTypeIndex = firstSelectableTypeIndex = firstRendererIndex = kNone;
    firstGraphicTypeIndex = firstTextTypeIndex = firstImageTypeIndex = kNone;
    firstRawImageTypeIndex = firstToggleTypeIndex = firstCanvasGroupTypeIndex = kNone;
}

void RGUIComBlock::CheckAgainstEntity() const {
    for (const ComType kind : RGUICore::GetComTypes(node->GetEntity()->componentGroupId)) {
        if (GetCom(kind)) continue;
        Log::Error("[RGUIComBlock] Release BigBug!!! Orvel组件没有创建对应的Com {0}, {1}, {2}", node->GetName(), kind,
                   blockList.size());
    }
    for (const RGUICom* com : blockList) {
        if (!GetWrappedType(com->comType) || com->GetComponent()) continue;
        Log::Error("[RGUIComBlock] Release BigBug!!! Com没有对应的orvel组件: {0}, {1}", node->GetName(), com->comType);
    }
}

// Answers in the order of the family, not of adding, and includes components that are switched
// off: includeInactive concerns only the node.
void RGUIComBlock::TryGetRendererComs(ComList coms, bool includeInactive) const {
    if (firstRendererIndex == kNone || !(includeInactive || node->IsActive())) return;
    for (const ComType kind : ComFamilies::rendererTypes) {
        if (RGUICom* com = GetCom(kind)) coms.Add(com);
    }
}

template <class Call>
void RGUIComBlock::CallEach(Call call) {
    // Size and element are read afresh on each turn, since a call may add components and so move
    // the array.
    for (std::size_t i = 0; i < blockList.size(); ++i) RunGuarded([&] { call(blockList[i]); });
}

// Link, awake and destroy reach disabled components too; enable and disable look at isEnabled
// first.
void RGUIComBlock::OnLinkInNodeTree() {
    CallEach([](RGUICom* com) { com->OnLinkInNodeTree(); });
}

void RGUIComBlock::OnAwakeInNodeTree() {
    CallEach([](RGUICom* com) { com->OnAwakeInNodeTree(); });
}

// If a component switches the node back, the rest have heard of that already, and must not be left with older news.
void RGUIComBlock::OnEnableInNodeTree() {
    CallEach([this](RGUICom* com) {
        if (com->isEnabled && node->activeState == ActiveState::Enable) com->OnEnableInNodeTree();
    });
}

void RGUIComBlock::OnDisableInNodeTree() {
    CallEach([this](RGUICom* com) {
        if (com->isEnabled && node->activeState != ActiveState::Enable) com->OnDisableInNodeTree();
    });
}

void RGUIComBlock::OnDestroyInNodeTree() {
    CallEach([](RGUICom* com) { com->OnDestroyInNodeTree(); });
}

void RGUIComBlock::OnRemoveLuaReference() {
    CallEach([](RGUICom* com) { com->OnRemoveLuaRefrence(); });
}

// Most components have no step of the UI pass, and a node of a label or an image would spend most of its pass asking
// them.
void RGUIComBlock::OnCalcLayout() {
    // The mask is read again after each call, as a call may add components.
    for (std::size_t i = NextStepPlace(calcLayoutPlaces, 0); i < blockList.size();
         i = NextStepPlace(calcLayoutPlaces, i + 1)) {
        // Asks only for the component's own switch, whereas OnControlLayout goes by
        // IsActiveAndEnabled.
        RunGuarded([&] {
            RGUICom* com = blockList[i];
            if (com->isEnabled) com->OnCalcLayout();
        });
    }
}

void RGUIComBlock::OnControlLayout() {
    // The fitter sizes the node before the others place their content in it.
    RGUICom* fitter = GetCom(ComType::ContentSizeFitter);
    if (fitter && fitter->IsActiveAndEnabled()) RunGuarded([fitter] { fitter->OnControlLayout(); });
    for (std::size_t i = NextStepPlace(controlLayoutPlaces, 0); i < blockList.size();
         i = NextStepPlace(controlLayoutPlaces, i + 1)) {
        // The fitter has had its turn and is skipped. If there was none at the start but a call
        // adds one, fitter is null and the new one is treated like the rest.
        RunGuarded([&] {
            RGUICom* com = blockList[i];
            if (com != fitter && com->IsActiveAndEnabled()) com->OnControlLayout();
        });
    }
}

void RGUIComBlock::OnRender() {
    TryUpdateClipRect();
    for (std::size_t i = NextStepPlace(renderPlaces, 0); i < blockList.size(); i = NextStepPlace(renderPlaces, i + 1)) {
        // Disabled components are called as well, so an OnRender that depends on the switch has to
        // look at it itself.
        RunGuarded([&] { blockList[i]->OnRender(); });
    }
}

void RGUIComBlock::TryUpdateClipRect() {
    // A changed active state counts only when it left the node enabled. A node without a parent
    // keeps the clip rect it has.
    const bool isNewHere = node->HasFlag(RGUINodeFlag::Awake | RGUINodeFlag::ParentTransformPathChange) ||
                           (node->HasFlag(RGUINodeFlag::ActiveStateChange) && node->activeState == ActiveState::Enable);
    const RGUINode* parent = node->parent;
    if (!isNewHere || !parent) return;
    // The components render right after this, so the node is not marked for another pass.
    node->ApplyClipRect(parent->HasFlag(RGUINodeFlag::UseRectMas2DClipRect),
                        parent->HasFlag(RGUINodeFlag::RectMas2DVaildRect), parent->clipRect);
}

bool RGUIComBlock::IsRaycastLocationValid(Vector2 screenPoint, host::Camera* eventCamera) const {
    for (std::size_t i = 0; i < blockList.size(); ++i) {
        RGUICom* com = blockList[i];
        if (com->isEnabled && !com->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
    }
    return true;
}

// The three sizes are voted on apart, so a component that answers -1 for one leaves it to the
// others and still counts for the remaining two.
LayoutSize RGUIComBlock::GetBlockLayoutElementSize(int axis) const {
    SizeVote least, preferred, flexible;
    for (std::size_t i = 0; i < blockList.size(); ++i) {
        RGUICom* com = blockList[i];
        if (!com->isEnabled) continue;
        const int priority = com->GetLayoutPriority();
        // A component that overrides neither call answers 0 at priority 0, which is an offer too:
        // a size asked for at a negative priority loses to it.
        const LayoutSize size = com->GetLayoutElementSize(axis);
        least.Offer(size.minSize, priority);
        preferred.Offer(size.preferredSize, priority);
        flexible.Offer(size.flexibleSize, priority);
    }
    return {least.size, std::max(least.size, preferred.size), flexible.size};
}

void RGUIComBlock::ModifyMesh(RGUIGraphicMesh& mesh) const {
    if (!hasMeshModifier) return;
    // Runs in the order of adding, so each modifier works on the mesh as the one before left it.
    for (std::size_t i = 0; i < blockList.size(); ++i) {
        if (IsEnabledModifier(blockList[i])) blockList[i]->ModifyMesh(mesh);
    }
}

bool RGUIComBlock::TryGenerateModifyMeshIdentifier(RGUIGraphicMeshIdentifier& meshIdentifier) const {
    if (!hasMeshModifier) return true;
    for (std::size_t i = 0; i < blockList.size(); ++i) {
        RGUICom* com = blockList[i];
        // The base method returns false, so a modifier that does not describe itself keeps the
        // mesh from being shared. On false, the identifier may already hold settings of earlier
        // modifiers.
        if (IsEnabledModifier(com) && !com->TryGenerateModifyMeshIdentifier(meshIdentifier)) return false;
    }
    return true;
}

void RGUIComBlock::TryGenerateModifyMeshCount(int& vertexCount) const {
    if (!hasMeshModifier) return;
    for (std::size_t i = 0; i < blockList.size(); ++i) {
        if (IsEnabledModifier(blockList[i])) blockList[i]->TryGenerateModifyMeshCount(vertexCount);
    }
}

}  // namespace skiff
