-- A recycling list, opened at its middle. skiff-bench flings it once `isReady` is set.

local kRowCount = tonumber(os.getenv("LIST_ROWS")) or 100000

local function Fill(_, view)
    local list = view.transform:Find("List")
    local rows = list:GetComponent(typeof(ListViewSimpleDelegate))
    rows.NumberOfCellsDel = function() return kRowCount end
    rows.CellRefreshDel = function(row, index)
        row.transform:Find("Label"):GetComponent(typeof(OrvelEngine.UI.Text)).text = string.format("Row %06d", index)
        isReady = true
    end
    list:GetComponent(typeof(Scrolling.Recycling.Scroller)):ReloadData(0.5)
    view.name = "View"
end

local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
layer:Find("LoadingView").gameObject:SetActive(false)
GameObjects.Create("uis/list", "view.prefab", false, Fill, LoadPriority.High, layer)
