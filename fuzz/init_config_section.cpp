// One section of the init config, the input being its body; the program is built once for each section type, which
// SKIFF_FUZZ_SECTION names. The other sections are there and empty, as in a file of an asset version without them.

#include <vector>

#include "fuzz/harness.h"
#include "loading/download/update_url.h"
#include "loading/init_config.h"
#include "object/object_engine.h"
#include "scene/index/logic_datas.h"

namespace skiff::fuzz {
namespace {

using Id = WebGLInitCfgLzmaBundle::SerializeID;
constexpr Id kSection = Id::SKIFF_FUZZ_SECTION;
/// A grid larger than this is read but not decoded, so that one input cannot ask for gigabytes of cells.
constexpr int kMostGridCells = 1 << 22;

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
        // Most tables are read only for a new asset version, and the UI data index only while the UI engine is open.
        WebGLUpdateUrl::SetIsInitConfigRead(false);
        RGUIEngine::isOpen = true;
        return true;
    }();
    (void)isReady;
    const Bytes file =
        fuzz::OneSectionFile(ToUnderlying(fuzz::Id::Max), ToUnderlying(fuzz::kSection), fuzz::Input(data, size));
    if (WebGLInitCfgLzmaBundle::ReadPayload(file) && fuzz::kSection == fuzz::Id::RSceneLogicDatas)
        fuzz::DecodeLargestGrid();
    return 0;
}
