#include "ui/text/emoji/emoji_texts.h"

#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/ordered_map.h"
#include "loading/cache/asset_bundle.h"
#include "loading/download/download_queue.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/sdf/sdf_font.h"

namespace skiff {
namespace {

enum class LoadState { None, Loading, Loaded };

/// Each material property, and its texture.
constexpr std::pair<std::string_view, std::string_view> kTextures[] = {
    {"_EmojiTex", RGUIEmojiTexts::kPictures},
    {"_EmojiDataTex", RGUIEmojiTexts::kFrameCounts},
};

struct State {
    LoadState loadState = LoadState::None;
    Ref<RMaterial> emojiMat;
    std::vector<Ref<RTexture>> textures;
    /// In the order they awoke.
    OrderedMap<RGUIEmojiText*, bool> allEmojiTextSet;
} state;

void OnAtlasArrived(ILoadItem*, RGUIAssetBundle* bundle, LoadResult) {
    if (state.loadState != LoadState::Loading) return;
    state.loadState = bundle ? LoadState::Loaded : LoadState::None;
    if (!bundle) return Log::Error("[EmojiTexts] TryLoadEmoj 失败: {0}", RGUIEmojiTexts::kAtlasBundle);

    for (const auto& [property, asset] : kTextures) {
        state.textures.push_back(RefCast<RTexture>(bundle->LoadAsset(asset, RObjectType::Texture, MemoryTag::Default)));
        state.emojiMat->SetTexture(RShader::PropertyToID(property), state.textures.back().Get());
    }
    RGUIFonts::SyncSdfEmojiMaterialProperties(*state.emojiMat);
    for (const auto& [text, awake] : state.allEmojiTextSet) {
        text->ForceSetAllDirty();
        RGUICanvasRenderer* renderer = text->GetCanvasRenderer();
        if (!renderer || !renderer->GetMaterial()) continue;
        // A text under a stencil mask draws with a copy, made when there were no textures yet.
        if (text->HasMaskMaterial()) RGUIEmojiTexts::CopyEmojiProperties(*state.emojiMat, *renderer->GetMaterial());
        renderer->ForctMaterialDirty();
    }
}

}  // namespace

void RGUIEmojiTexts::OnGameStop() {
    for (Ref<RTexture>& texture : state.textures) RObject::Destroy(texture);
    state = {};
}

void RGUIEmojiTexts::ReadSetting(MemStream& stream) {
    // Decoded, so that a stray byte in a name reads as the same replacement that a text showing it gets.
    LoadAndBuildEmojiSetting(stream.ReadString(stream.ReadInt()));
}

void RGUIEmojiTexts::LoadAndBuildEmojiSetting(std::string_view emojiTxt) {
    state.emojiMat = MaterialDatas::GetMiscSharedMaterial("uiemoji.mat");
    RGUIEmojiText::BuildEmojiLookUp(emojiTxt);
}

RMaterial* RGUIEmojiTexts::TryGetEmojiMat() {
    return state.emojiMat.Get();
}

bool RGUIEmojiTexts::HasTexture() {
    return state.loadState == LoadState::Loaded;
}

void RGUIEmojiTexts::TryLoadEmojiTexture() {
    if (!SystemInfos::s_isAssetBundle || state.loadState != LoadState::None || !state.emojiMat) return;
    state.loadState = LoadState::Loading;
    WebGLLoadUtility::DownloadAssetBundle(kAtlasBundle, OnAtlasArrived, LoadPriority::UISprite, LoadRequester::Unknown);
}

void RGUIEmojiTexts::CopyEmojiProperties(const RMaterial& from, RMaterial& to) {
    using Ids = RGUISdfShaderUtilities;
    Ids::GetShaderPropertyIDs();
    for (const int id : {Ids::ID_EmojiTex, Ids::ID_EmojiDataTex}) to.SetTexture(id, from.GetTexture(id));
    // The emoji material decides both; where it has neither, they read as zero, and that is what the copy takes.
    to.SetInt(Ids::ID_EmojiSize, from.GetInt(Ids::ID_EmojiSize));
    to.SetFloat(Ids::ID_FrameSpeed, from.GetFloat(Ids::ID_FrameSpeed));
}

void RGUIEmojiTexts::AddEmojiText(RGUIEmojiText* text) {
    state.allEmojiTextSet.try_emplace(text, true);
}

void RGUIEmojiTexts::RemoveEmojiText(RGUIEmojiText* text) {
    state.allEmojiTextSet.erase(text);
}

}  // namespace skiff
