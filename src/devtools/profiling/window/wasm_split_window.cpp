/*
 * Counts the distinct code pieces reported while the window is open and collecting, and rewrites
 * the info text with the current totals on each frame it is open.
 */
#include "devtools/profiling/window/wasm_split_window.h"

#include "host/base/format.h"
#include "object/view_contracts.h"

namespace skiff {

void WebGLWasmSplitWindow::Update() {
    if (isOpenWasmSplit) UpdateInfoTxt();
}

void WebGLWasmSplitWindow::UpdateInfoTxt() {
    if (infoTxt) infoTxt->SetText(Format("Current Count:{0} ，New Count:{1}个", funNameLines.size(), newCount));
}

void WebGLWasmSplitWindow::OnFetchJs(std::string_view codeIndex) {
    if (!isOpenWasmSplit || state != State::Collecting) return;
    if (newCodeIndexSet.emplace(codeIndex).second) ++newCount;
}

}  // namespace skiff
