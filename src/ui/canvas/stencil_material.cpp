/*
 * Works out the stencil settings for nested masks and keeps one counted material copy for each
 * pair of base material and settings. `Add` finds or makes the copy and `Remove` gives it back, so
 * calls must pair up. All copies live in one list shared by the whole program, searched from the
 * front.
 */
#include "ui/canvas/stencil_material.h"

#include "host/base/log.h"
#include "render/objects/material_object.h"
#include "ui/canvas/property_id.h"

namespace skiff {
namespace {

using host::CompareFunction;
using host::StencilOp;

// The count starts at 1 for the user whose `Add` creates the entry.
struct MatEntry {
    Ref<RMaterial> baseMat;
    Ref<RMaterial> customMat;
    StencilSettings settings;
    int count = 1;
};

std::vector<MatEntry> m_List;

// Depth 3 gives 8 - 1 = 7, the bits of the three masks above; depth 0 gives 0.
constexpr int BitsBelow(int depth) {
    return WrapSub(ShiftLeft(1, depth), 1);
}

// The check and the writing both go through this list, so a property added here is also required
// of the base material.
auto ListProperties(const StencilSettings& settings) {
    return std::to_array<std::pair<std::string_view, int>>(
        {{"_Stencil", settings.stencilId},
         {"_StencilOp", static_cast<int>(settings.operation)},
         {"_StencilComp", static_cast<int>(settings.compareFunction)},
         {"_StencilReadMask", settings.readMask},
         {"_StencilWriteMask", settings.writeMask},
         {"_ColorMask", settings.colorMask}});
}

bool HasStencilProperties(const RMaterial& material) {
    // Only the names matter here, so default settings will do.
    for (const auto& [name, value] : ListProperties({})) {
        if (material.HasInt(RShader::PropertyToID(name))) continue;
        Log::Warning("Material {0} doesn't have {1} property", material.GetName(), name);
        return false;
    }
    return true;
}

Ref<RMaterial> CreateVariant(const RMaterial& baseMat, const StencilSettings& settings) {
    const Ref<RMaterial> variant = MakeRef<RMaterial>(&baseMat);
    for (const auto& [name, value] : ListProperties(settings)) variant->SetInt(RShader::PropertyToID(name), value);
    // Transparent pixels must not write the stencil, or every mask would be a rectangle.
    const bool useAlphaClip = settings.operation != StencilOp::Keep && settings.writeMask > 0;
    variant->SetInt(RShader::PropertyToID("_UseUIAlphaClip"), useAlphaClip);
    // The copy may bring the keyword along from its base, so it is switched off explicitly too.
    useAlphaClip ? variant->EnableKeyword(kUIAlphaClipKeyword) : variant->DisableKeyword(kUIAlphaClipKeyword);
    return variant;
}

}  // namespace

// At depth 2 the id is 7, read through 3 and written through 7: where the two bits above are set,
// the mask's own bit 4 joins them. At depth 0 all bits are replaced by 1, whatever was there.
StencilSettings StencilSettings::Mask(int depth, bool isShown) {
    const int colors = isShown ? kAllChannels : 0;
    if (depth == 0) return {1, StencilOp::Replace, CompareFunction::Always, colors};
    const int withOwn = BitsBelow(depth) | ShiftLeft(1, depth);
    return {withOwn, StencilOp::Replace, CompareFunction::Equal, colors, BitsBelow(depth), withOwn};
}

// At depth 2 the id 3 passes the same test as the mask did, and writing it through 7 clears bit 4
// alone. At depth 0 the whole value goes to zero.
StencilSettings StencilSettings::Unmask(int depth) {
    StencilSettings settings = Mask(depth, false);
    if (depth == 0) {
        settings.operation = StencilOp::Zero;
    } else {
        settings.stencilId = BitsBelow(depth);
    }
    return settings;
}

// At depth 0 this gives id 0 and all channels, for which `Add` returns the base material.
StencilSettings StencilSettings::Masked(int depth) {
    return {BitsBelow(depth), StencilOp::Keep, CompareFunction::Equal, kAllChannels, BitsBelow(depth), 0};
}

RMaterial* RGUIStencilMaterial::Add(RMaterial* baseMat, const StencilSettings& settings) {
    if (!IsAlive(baseMat) || (settings.stencilId <= 0 && settings.colorMask == StencilSettings::kAllChannels))
        return baseMat;
    for (MatEntry& entry : m_List) {
        // An entry whose copy is gone is passed over, and a new one is made. A copy that is found
        // is returned as it stands: later changes to the base are not carried over.
        if (entry.baseMat != baseMat || entry.settings != settings || !entry.customMat) continue;
        ++entry.count;
        return entry.customMat.Get();
    }
    if (!HasStencilProperties(*baseMat)) return baseMat;
    m_List.push_back({baseMat, CreateVariant(*baseMat, settings), settings});
    return m_List.back().customMat.Get();
}

void RGUIStencilMaterial::Remove(const RMaterial* customMat) {
    if (!customMat) return;
    const auto entry =
        std::ranges::find_if(m_List, [customMat](const MatEntry& each) { return each.customMat == customMat; });
    // The count goes down only when an entry was found.
    if (entry == m_List.end() || --entry->count > 0) return;
    RObject::Destroy(entry->customMat);
    m_List.erase(entry);
}

void RGUIStencilMaterial::ClearAll() {
    // Users still counted lose their copies too; a later `Remove` from them finds no entry and
    // does nothing.
    for (const MatEntry& entry : std::exchange(m_List, {})) RObject::Destroy(entry.customMat);
}

}  // namespace skiff
