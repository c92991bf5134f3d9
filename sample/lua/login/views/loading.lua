-- The client's own loading view, which it leaves to the scripts once they run.
local View = require "lib/view"
local UI = OrvelEngine.UI

local Loading = {}

local ABOVE_ALL_VIEWS = 1000

local root = OrvelEngine.GameObject.Find("GameRoot/UILayer/LoadingView")
root:GetComponent(typeof(OrvelEngine.Canvas)).sortingOrder = ABOVE_ALL_VIEWS

function Loading.SetProgress(share)
    View.Find(root, "Slider", UI.Slider).value = share
    View.Find(root, "Percent", UI.Text).text = string.format("%.0f%%", share * 100)
end

function Loading.Show(status)
    root:SetActive(true)
    View.Find(root, "Status", UI.Text).text = status
    Loading.SetProgress(0)
end

function Loading.Hide()
    root:SetActive(false)
end

return Loading
