// One section of the init config; the program is built once for each section type, which SKIFF_FUZZ_SECTION names.
// Sections name their texts by their place in the string pool, so the input is a string pool's body and the section's:
// the pool's length as a little-endian uint32, the pool, then the section. The file holds those two sections alone, as
// one of an asset version without the others; an input too short for its pool is the section's body alone. The string
// pool's own program takes the pool's body.

#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "loading/download/update_url.h"
#include "loading/init_config.h"
#include "loading/languages/languages.h"
#include "object/com_core.h"
#include "object/object_engine.h"
#include "pack/formats.h"
#include "render/batch/shaders.h"
#include "render/batch/texture_groups.h"
#include "scene/index/logic_datas.h"
#include "ui/text/fonts/fonts.h"

namespace skiff::fuzz {
namespace {

using Id = WebGLInitCfgLzmaBundle::SerializeID;
constexpr Id kSection = Id::SKIFF_FUZZ_SECTION;
/// A grid larger than this is read but not decoded, so that one input cannot ask for gigabytes of cells.
constexpr int kMostGridCells = 1 << 22;

Bytes InitConfigFile(ByteSpan input) {
#ifdef SKIFF_FUZZ_PLANTED
    // The seed pass's check of itself: every other section is listed empty, so that the string pool's reader gives the
    // file up before this section's is reached, which the coverage floor must catch.
    return OneSectionFile(ToUnderlying(Id::Max), ToUnderlying(kSection), input);
#else
    pack::SectionTable table;
    if (kSection == Id::StringPool) {
        table.Add(ToUnderlying(Id::StringPool), input);
        return table.Write();
    }
    uint32_t poolSize = 0;
    if (input.size() >= sizeof(poolSize)) std::memcpy(&poolSize, input.data(), sizeof(poolSize));
    if (input.size() < sizeof(poolSize) || poolSize > input.size() - sizeof(poolSize)) {
        table.Add(ToUnderlying(kSection), input);
        return table.Write();
    }
    table.Add(ToUnderlying(Id::StringPool), input.subspan(sizeof(poolSize), poolSize));
    table.Add(ToUnderlying(kSection), input.subspan(sizeof(poolSize) + poolSize));
    return table.Write();
#endif
}

/// The path finder's use of the walk grids: the largest grid's cells, filled from its mask.
void DecodeLargestGrid() {
    int sceneId = 0, width = 0, height = 0, valuedCellCount = 0;
    RSceneLogicDatas::GetMaxSizeSceneInfo(sceneId, width, height, valuedCellCount);
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMostGridCells) return;
    std::vector<uint8_t> blocks(static_cast<size_t>(width) * height);
    RSceneLogicDatas::TryGetBlocks(sceneId, width, height, valuedCellCount, blocks);
}

}  // namespace
}  // namespace skiff::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    static const bool isReady = [] {
        fuzz::Quiet();
        // Most tables are read only for a new asset version, and the UI data index only while the UI engine is open;
        // others only once their owners have started, or with the feature on.
        WebGLUpdateUrl::SetIsInitConfigRead(false);
        RGUIEngine::isOpen = true;
        RBatchShaders::Initialize();
        RBatchTextureGroups::Initialize();
        WebGLLanguages::Initialize(true);
        RGUIFonts::Initialize();
        RGUICore::isUseSdfText = true;
        return true;
    }();
    (void)isReady;
    const Bytes file = fuzz::InitConfigFile(fuzz::Input(data, size));
    if (WebGLInitCfgLzmaBundle::ReadPayload(file) && fuzz::kSection == fuzz::Id::RSceneLogicDatas)
        fuzz::DecodeLargestGrid();
    return 0;
}
