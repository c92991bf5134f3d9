#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ordered_map.h"
#include "host/base/text.h"

namespace skiff {
class IText;
class RGUINode;

/// `WebGLWasmSplitWindow`: the diagnostics window of split code loading, which counts the code pieces that the page
/// fetches while it collects. Nothing opens it in this build: `Initialize` and `ApplyWasmSplitFetchJs` leave it
/// closed, so the root's frame and the page's fetch notices pass through it untouched.
class WebGLWasmSplitWindow {
public:
    SKIFF_MEMBER_ENUM(SymbolState, int, None, Downloading, Succ);
    SKIFF_MEMBER_ENUM(State, int, None, Collecting, Reporting, Applying);

    void Initialize(RGUINode* /*window*/) {}
    void ApplyWasmSplitFetchJs() {}
    void Update();
    /// A code piece that the page fetched; counted once while the window collects.
    void OnFetchJs(std::string_view codeIndex);

    bool IsOpen() const { return isOpenWasmSplit; }
    int GetNewCount() const { return newCount; }

private:
    void UpdateInfoTxt();

    bool isOpenWasmSplit = false;
    std::string wasmCodeProjName;
    std::string symbolVersion;
    OrderedMap<std::string, std::string> symbolIndexMap;
    OrderedMap<std::string, std::string> symbolFunMap;
    SymbolState symbolState = SymbolState::None;
    /// How many code pieces one frame would apply.
    int applyWasmCodeCountInFrame = 10;
    std::vector<std::string> funNameLines;
    StringSet funNameSet;
    StringSet newCodeIndexSet;
    int newCount = 0;
    IText* infoTxt = nullptr;
    IText* consoleTxt = nullptr;
    int applyIndex = 0;
    State state = State::None;
};

}  // namespace skiff
