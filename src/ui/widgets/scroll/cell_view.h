#pragma once

#include <string>

#include "host/base/shared_function.h"
#include "object/data/data_pool.h"

namespace skiff {

/// The root of one cell of a recycling scroller. While its template is still being built it is an empty placeholder of
/// the right size, and is filled once the rest has come.
class RGUIRecyclingScrollerCellView : public RGUICom {
public:
    void OnDestroyInNodeTree() override;
    void OnPreWillRenderCanvases() override;
    void Release() override;

    virtual void OnRecycle();
    /// Fills the cell for its `dataIndex`.
    virtual void OnRefreshCellView() {}

    void StartAsyncCreate(int id);
    bool IsAsyncCreating() const { return asyncCreaterId > 0; }
    void RefreshCellView() {
        if (!IsAsyncCreating()) OnRefreshCellView();
    }

    /// In a looping list, `cellIndex` counts through the copies of the data.
    int cellIndex = 0;
    int dataIndex = 0;
    /// Whether the scroller shows it.
    bool active = false;
    /// The name of the cell's kind, for the inspector; recycling goes by template and never reads it.
    std::string cellIdentifier;

private:
    void EndAsyncCreate();
    /// Takes the template's layout element, but keeps the size that the scroller gave.
    void ResumeLayoutElementData();

    int asyncCreaterId = 0;
};

/// A cell that is filled by a callback.
class RGUIListViewCell final : public RGUIRecyclingScrollerCellView {
public:
    static constexpr ComType kComType = ComType::ListViewCell;

    void OnRefreshCellView() override { refreshCell(); }
    void Release() override;

    struct InspectorInfo {
        std::string cellIdentifier;
        int cellIndex = 0;
        int dataIndex = 0;
        bool active = false;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {cellIdentifier, cellIndex, dataIndex, active}; }

    SharedFunction<void()> refreshCell;
};

}  // namespace skiff
