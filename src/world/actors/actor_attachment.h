#pragma once

#include <string_view>
#include <vector>

#include "host/animation/animator.h"
#include "host/scene/game_object.h"
#include "object/data/data_pool.h"

namespace skiff {

struct ActorAttachmentItem {
    static constexpr std::string_view kPoolName = "RGUIActorAttachmentComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.UShort("prof", prof);
        f.Links("attachPoints", attachPointIDs, fields::Width::Byte);
    }

    int prof = 0;
    std::vector<int16_t> attachPointIDs;
};
using RGUIActorAttachmentComDataPool = ComDataPool<ActorAttachmentItem>;

/// A character's attach points and profession, and its riding: a rider is carried with its mount each frame. On an
/// ordinary mount the rider's riding point stays on the mount point and the mount copies the rider's animation; on a
/// fight mount the rider sits on the point itself and the mount animates alone. Everything it follows is held by `Ref`.
class RGUIActorAttachment final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ActorAttachment;
    static constexpr int kMountAttachIndex = 8;
    static constexpr int kFightMountAttachIndex = 5;
    /// Offsets at least this far out are not offsets but placeholders: the rider then sits on the point.
    static constexpr float kOffsetRange = 9000;

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override;

    int GetProf() const { return prof; }
    /// The node's own transform for an index outside the list.
    host::Transform* GetAttachPoint(int index) const;
    host::GameObject* GetMount() const { return mount.Get(); }
    void SetMountUpTriggerEnable(bool value) { enable = value; }
    /// Both throw std::invalid_argument for no mount, once the rider has got off the one before.
    void AddMount(host::GameObject* mountObject, bool isPartner, std::string_view pointKey);
    void AddFightMount(host::GameObject* mountObject, bool isPartner, std::string_view pointKey);
    void RemoveMount();
    host::Transform* GetMountAttach() const { return mountAttach.Get(); }

    struct InspectorInfo {
        int prof = 0;
        std::vector<host::Transform*> attachPoints;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const {
        info = {prof, {}};
        for (const Ref<host::Transform>& point : attachPoints) info.attachPoints.push_back(point.Get());
    }

private:
    void Mount(host::GameObject* mountObject, bool isPartner, std::string_view pointKey, int attachIndex);

    int prof = 0;
    std::vector<int16_t> attachPointIDs;
    std::vector<Ref<host::Transform>> attachPoints;
    Ref<host::Animator> animator;
    Ref<host::GameObject> mount;
    Ref<host::Animator> mountAnimator;
    Ref<host::Transform> mountAttach;
    Ref<host::Transform> mountPoint;
    bool enable = true;
    bool isFightMount = false;
    bool isPartner = false;
};

}  // namespace skiff
