#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/base/ref.h"
#include "host/math/matrix.h"
#include "host/math/quaternion.h"
#include "object/data/data_pool.h"

namespace skiff {

namespace host {
class Animator;
}

struct AvatarAttachItem {
    struct AvatarItem {
        int16_t animatorLinkID = -1;
        int avatarBundleID = -1;
        int avatarAssetID = -1;
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("animator", animatorLinkID, fields::Width::Short, ".");
            f.AssetPath("avatar", avatarBundleID, avatarAssetID);
        }
    };

    static constexpr std::string_view kPoolName = "RGUIAvatarAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.List("avatars", avatars, fields::Width::Byte);
    }

    std::vector<AvatarItem> avatars;
};
using RGUIAvatarAttachComDataPool = ComDataPool<AvatarAttachItem>;

/// Gives the host animators of its template the avatars that the template does not carry: each is asked for by name
/// from the avatar pool until it arrives, then set on its animator, which plays its current state again with it. The
/// avatars are held until destroy.
class RGUIAvatarAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::AvatarAttach;

    SKIFF_MEMBER_ENUM(LoadState, int, None, Loading, Loaded, UnNeedLoad);

    /// One avatar asked for; from a pool that every component shares.
    struct AvatarLoadedItem {
        std::string abName;
        std::string assetName;
        LoadState loadState = LoadState::None;
        void Clear();
    };
    struct AvatarItem {
        int animatorLinkID = -1;
        Ref<host::Animator> animator;
        std::string avatarBundle;
        std::string avatarAsset;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    void TryGetAvatar(bool isRetryDownloadAgain);
    void ReleaseAvatars();

    std::span<const AvatarItem> GetAvatars() const { return avatars; }

    struct InspectorInfo {
        std::span<const AvatarItem> avatars;
    };
    void GetInspectorInfo(InspectorInfo& info) const { info.avatars = avatars; }
    /// `None` for a slot not yet used.
    LoadState GetLoadState(int index) const;

private:
    std::vector<AvatarItem> avatars;
    std::vector<AvatarLoadedItem*> loadedAvatarAssets;
    bool hasSlots = false;
};

struct AvatarOffsetItem {
    static constexpr std::string_view kPoolName = "RGUIAvatarOffsetDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float3Id("position", position);
        f.RotationId("rotation", rotationId);
        f.Float3Id("scale", scale, {1, 1, 1});
    }

    Vector3 position;
    /// Into the file's four-float pool, which the reader checked.
    uint16_t rotationId = 0;
    Vector3 scale{1, 1, 1};
};
using RGUIAvatarOffsetDataPool = ComDataPool<AvatarOffsetItem>;

/// Adds a fixed offset (position, rotation, scale) over its node's local transform, which something else keeps
/// writing. Each late update re-applies only the parts overwritten since it last wrote them; the composed offset of
/// each combination of parts is made once a pooled life.
class RGUIAvatarOffset final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::AvatarOffset;

    // Bits of the change mask, and so the entries of the cache.
    static constexpr int kScaleBit = 1;
    static constexpr int kRotationBit = 2;
    static constexpr int kPositionBit = 4;
    static constexpr int kAllParts = kScaleBit | kRotationBit | kPositionBit;

    struct MatrixItem {
        bool isInit = false;
        Matrix4x4 matrix;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override;

    /// False, and the zero matrix, when nothing needs applying again.
    bool TryGetOffsetMatrix(Matrix4x4& matrix);

    struct InspectorInfo {
        Vector3 localPosition;
        Quaternion localRotation;
        Vector3 localScale;
    };
    void GetInspectorInfo(InspectorInfo& info) const {
        info.localPosition = localPosition;
        info.localRotation = localRotation;
        info.localScale = localScale;
    }

private:
    Vector3 localPosition;
    Vector3 localScale;
    Quaternion localRotation;
    std::array<MatrixItem, kAllParts + 1> matrixs{};
    bool hasMatrixs = false;
    Vector3 lastLocalPosition;
    Quaternion lastLocalRotation;
    Vector3 lastLocalScale;
    bool forceCalcMatrix = true;
};

}  // namespace skiff
