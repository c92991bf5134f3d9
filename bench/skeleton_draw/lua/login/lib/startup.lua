-- Opens ten skeleton graphics of 500 weighted vertices each. skiff-bench measures them once `isReady` is set.

local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
layer:Find("LoadingView").gameObject:SetActive(false)
GameObjects.Create("uis/bench", "sheets.prefab", false, function(_, view)
    view.name = "Sheets"
    isReady = true
end, LoadPriority.High, layer)
