#pragma once

#include <unordered_map>

#include "host/base/ordered_map.h"
#include "host/base/ref.h"
#include "host/math/color.h"
#include "host/math/vector.h"

namespace skiff {

class RTexture;

/// Property values by id where no host material holds them: the defaults of a GL shader, and the values of its
/// materials. Each kind of value has ids of its own.
class RPropertySheet {
public:
    /// From a sampler of any GL program to its "_ST" vector, which has the scale in xy and the offset in zw.
    static inline std::unordered_map<int, int> mainTextureSTIdDic;

    OrderedMap<int, float> floatDic;
    OrderedMap<int, int> intDic;
    OrderedMap<int, Color> colorDic;
    OrderedMap<int, Vector4> vector4Dic;
    OrderedMap<int, Ref<RTexture>> textureDic;

    RTexture* GetTexture(int id) const;
    /// Also sets the texture's scale back to one.
    void SetTexture(int id, RTexture* texture);

    // These log an id that no program samples. Setting one half of a missing vector leaves the other half zero.
    Vector2 GetTextureScale(int id) const;
    void SetTextureScale(int id, const Vector2& scale);
    Vector2 GetTextureOffset(int id) const;
    void SetTextureOffset(int id, const Vector2& offset);

private:
    Vector4 GetScaleOffset(int id, std::string_view failure) const;
    Vector4* EditScaleOffset(int id, std::string_view failure);
};

}  // namespace skiff
