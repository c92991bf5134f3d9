/*
 * Keeps property values by id, and presents one "_ST" vector as a texture's scale and offset. The
 * four scale and offset accessors first translate the texture id through `FindScaleOffsetId`;
 * reading then leaves `vector4Dic` as it is, while editing adds a missing vector.
 */
#include "render/objects/property_sheet.h"

#include "host/base/log.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

std::optional<int> FindScaleOffsetId(int textureId, std::string_view failure) {
    const auto found = RPropertySheet::mainTextureSTIdDic.find(textureId);
    if (found != RPropertySheet::mainTextureSTIdDic.end()) return found->second;
    Log::Error(failure);
    return std::nullopt;
}

}  // namespace

RTexture* RPropertySheet::GetTexture(int id) const {
    const Ref<RTexture>* texture = textureDic.Find(id);
    return texture ? texture->Get() : nullptr;
}

void RPropertySheet::SetTexture(int id, RTexture* texture) {
    textureDic[id] = texture;
    // Only the scale goes back: a vector of {2, 2, 0.5, 0} becomes {1, 1, 0.5, 0}.
    SetTextureScale(id, {1, 1});
}

Vector2 RPropertySheet::GetTextureScale(int id) const {
    const Vector4 value = GetScaleOffset(id, "[RPropertySheet] GetTextureScale失败，找不到对应的_ST");
    return {value.x, value.y};
}

void RPropertySheet::SetTextureScale(int id, const Vector2& scale) {
    if (Vector4* value = EditScaleOffset(id, "[RPropertySheet] SetTextureScale失败，找不到对应的_ST")) {
        *value = {scale.x, scale.y, value->z, value->w};
    }
}

Vector2 RPropertySheet::GetTextureOffset(int id) const {
    const Vector4 value = GetScaleOffset(id, "[RPropertySheet] GetTextureOffset失败，找不到对应的_ST");
    return {value.z, value.w};
}

void RPropertySheet::SetTextureOffset(int id, const Vector2& offset) {
    if (Vector4* value = EditScaleOffset(id, "[RPropertySheet] SetTextureOffset失败，找不到对应的_ST")) {
        *value = {value->x, value->y, offset.x, offset.y};
    }
}

Vector4 RPropertySheet::GetScaleOffset(int id, std::string_view failure) const {
    const std::optional<int> vectorId = FindScaleOffsetId(id, failure);
    const Vector4* value = vectorId ? vector4Dic.Find(*vectorId) : nullptr;
    // An unmapped id and a vector that was never set both read as scale one and offset zero, and
    // nothing is stored.
    return value ? *value : Vector4{1, 1, 0, 0};
}

Vector4* RPropertySheet::EditScaleOffset(int id, std::string_view failure) {
    const std::optional<int> vectorId = FindScaleOffsetId(id, failure);
    // Points into the dictionary, so callers write through it at once and do not keep it.
    return vectorId ? &vector4Dic[*vectorId] : nullptr;
}

}  // namespace skiff
