#include <map>

#include "pack/package.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "render/components/skinned_mesh_renderer.h"
#include "world/actors/actor_anim_controller.h"
#include "world/actors/actor_attachment.h"
#include "world/actors/actor_render.h"
#include "world/actors/attach/attach_object.h"
#include "world/actors/attach/avatars.h"
#include "world/actors/attach/game_object_attach.h"
#include "world/actors/attach/shape_mesh_attach.h"
#include "world/actors/change_skin.h"

namespace skiff::pack {
namespace {

/// The shared override settings of a UI data file: each distinct list of slots once, so that the actors of one model
/// share a setting and its loaded clips.
class ActorAnimSettingSection final : public UiValuePools::Section {
public:
    using Pool = RGUIActorAnimControllerSettingDataPool;

    int Add(Pool::ControllerSettingItem setting) {
        const auto [found, isNew] = ids.try_emplace(WriteSectionFields(setting), pool.GetCount());
        if (isNew) pool.settings.push_back(std::move(setting));
        return found->second;
    }
    Bytes Write() const override { return WriteSectionFields(pool); }

private:
    std::map<Bytes, int> ids;
    mutable Pool pool;
};

/// {"animator": path, "overrides": [{"clip": "<bundle>/<placeholder>", "override": "<bundle>/<real clip>",
/// "length": seconds}]}: the record names its setting, which the list becomes.
void WriteActorAnimController(UiRecord& record) {
    constexpr int kMaxSlots = UINT8_MAX;
    ActorAnimSettingSection::Pool::ControllerSettingItem setting;
    const std::vector<Source> overrides = record.source["overrides"].Items();
    if (std::ssize(overrides) > kMaxSlots) record.source["overrides"].Fail("a setting holds at most 255 clips");
    for (const Source& slot : overrides) {
        const auto [bundle, asset] = SplitAssetName(slot["clip"]);
        auto& item = setting.overrideClipItems.emplace_back();
        item.clipBundleNameStrId = record.pools.StringId(bundle);
        item.clipAssetNameStrId = record.pools.StringId(asset);
        item.overrideGuidStrId = record.package.Guid(slot["override"]);
        item.length = slot["length"].Float(0);
    }
    auto& section = record.pools.GetSection<ActorAnimSettingSection>(SerializeID::ActorAnimControllerSettingDataPool);
    const int settingId = section.Add(std::move(setting));
    if (settingId > UINT16_MAX) record.source.Fail("a UI data file holds at most 65536 animation settings");
    record.Link("animator");
    record.out.UShort(settingId);
}

// Actors: their skinned renderers, looks, animation control and attachments. A UI 3D model has no record.
constexpr UiKind kKinds[] = {
    {ComType::UI3DModel},
    {ComType::SkinnedMeshRenderer, WriteFields<SkinnedMeshRendererItem>},
    {ComType::ActorRender, WriteFields<ActorRenderItem>},
    {ComType::ActorAnimController, WriteActorAnimController},
    {ComType::ActorAttachment, WriteFields<ActorAttachmentItem>},
    {ComType::ChangeSkin, WriteFields<ChangeSkinItem>},
    {ComType::AttachObject, WriteFields<AttachObjectItem>},
    {ComType::AvatarAttach, WriteFields<AvatarAttachItem>},
    {ComType::AvatarOffset, WriteFields<AvatarOffsetItem>},
    {ComType::GameObjectAttach, WriteFields<GameObjAttachItem>},
    {ComType::ShapeMeshAttach, WriteFields<ShapeMeshAttachItem>},
};

}  // namespace

std::span<const UiKind> ActorKinds() {
    return kKinds;
}

}  // namespace skiff::pack
