#pragma once

#include <memory>
#include <span>
#include <vector>

#include "host/math/color.h"
#include "host/skeletal/skeleton_data.h"

namespace skiff::host::skeletal {

/// A bone's pose relative to its parent, as timelines set it.
struct BoneLocal {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

/// A bone's pose in skeleton space: the matrix [a b; c d] and the translation.
struct BoneWorld {
    float a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
};

/// Works out world poses from local ones, parents first. `parents[i]` is -1 or below i. The root is scaled by the
/// flips.
void UpdateWorldTransforms(std::span<const int> parents, std::span<const BoneLocal> local, std::span<BoneWorld> world,
                           float rootScaleX, float rootScaleY);

/// Writes the attachment's vertices in skeleton space, x then y, two floats each. `slotBone` is the bone of the slot;
/// weighted vertices use their own bones.
void ComputeWorldVertices(const AttachmentData& attachment, const BoneWorld& slotBone, std::span<const BoneWorld> bones,
                          std::span<float> out);

/// A posable instance of skeleton data, which it shares. Holds the bones' local and world poses, each slot's colour
/// and attachment, and the draw order, all as flat arrays by index. Attachments point into the data or its skins, so
/// the data outlives the skeleton, which the shared pointer sees to.
class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& GetData() const { return *data; }
    std::span<const BoneLocal> GetLocalPoses() const { return local; }
    std::span<BoneLocal> GetLocalPoses() { return local; }
    std::span<const BoneWorld> GetWorldPoses() const { return world; }
    std::span<Color> GetSlotColors() { return slotColors; }
    std::span<const Color> GetSlotColors() const { return slotColors; }
    std::span<const AttachmentData* const> GetAttachments() const { return attachments; }
    std::span<const int> GetDrawOrder() const { return drawOrder; }

    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    /// Null or a name it lacks keeps the default skin. Slots show their set-up attachments from the new skin.
    bool SetSkin(std::string_view skinName);
    const SkinData* GetSkin() const { return skin; }
    /// Looks the attachment up in the skin, then the default skin; an empty name clears the slot. False if not found.
    bool SetAttachment(int slot, std::string_view attachmentName);
    void SetDrawOrder(std::span<const int> order);

    bool GetFlipX() const { return scaleX < 0; }
    bool GetFlipY() const { return scaleY < 0; }
    void SetFlipX(bool value) { scaleX = value ? -1.0f : 1.0f; }
    void SetFlipY(bool value) { scaleY = value ? -1.0f : 1.0f; }
    /// Multiplies every slot's colour when meshes are made.
    const Color& GetColor() const { return color; }
    void SetColor(const Color& value) { color = value; }
    float GetTime() const { return time; }
    void Update(float deltaTime) { time += deltaTime; }

    void UpdateWorldTransform();

private:
    const AttachmentData* FindAttachment(int slot, std::string_view attachmentName) const;

    std::shared_ptr<const SkeletonData> data;
    const SkinData* skin = nullptr;
    std::vector<int> parents;
    std::vector<BoneLocal> local;
    std::vector<BoneWorld> world;
    std::vector<Color> slotColors;
    std::vector<const AttachmentData*> attachments;
    std::vector<int> drawOrder;
    float scaleX = 1, scaleY = 1;
    Color color = Color::White();
    float time = 0;
};

/// An animation being mixed out into another: its timelines that the other also has apply at the full alpha, under
/// the other's; the rest fade towards the set-up pose by `outAlpha`. Null `into` is the empty animation.
struct MixOut {
    const AnimationData* into = nullptr;
    float outAlpha = 0;
};

/// Poses the skeleton with one animation at `time`, `alpha` of the way from where it stands. Events whose times fall
/// in (`lastTime`, `time`] are added to `events`, when given. Attachments and draw orders switch only when `alpha` is
/// at least a half.
void ApplyAnimation(const AnimationData& animation, Skeleton& skeleton, float lastTime, float time, bool loop,
                    float alpha, std::vector<int>* events, const MixOut* mixOut = nullptr);

}  // namespace skiff::host::skeletal
