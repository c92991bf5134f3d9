#pragma once

#include <string>
#include <string_view>

namespace skiff::host {

/// Stands for the name of a shader property, buffer or temporary target. Ids are small, dense and stable for the
/// process, so they index arrays; 0 is the empty name.
using PropertyId = int;

/// Stands for a shader keyword or a pass tag. Both are numbered with the properties.
using KeywordId = int;
using ShaderTagId = int;

/// Hashes the name: ask once and keep the id.
PropertyId PropertyToId(std::string_view name);

/// Every id handed out so far is below this.
int GetPropertyIdCount();

/// Empty for an id that was never handed out.
const std::string& GetPropertyName(PropertyId id);

/// The id of the name followed by "_ST", which holds a texture's scale in xy and its offset in zw.
PropertyId GetScaleOffsetId(PropertyId texture);

/// The properties that the host itself sets or reads.
struct BuiltinIds {
    PropertyId objectToWorld = PropertyToId("_ObjectToWorld");
    PropertyId worldToObject = PropertyToId("_WorldToObject");
    PropertyId matrixV = PropertyToId("_MatrixV");
    PropertyId matrixP = PropertyToId("glstate_matrix_projection");
    PropertyId matrixVP = PropertyToId("_MatrixVP");
    PropertyId mainTex = PropertyToId("_MainTex");
    PropertyId color = PropertyToId("_Color");

    static const BuiltinIds& Get();
};

}  // namespace skiff::host
