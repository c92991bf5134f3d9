-- Opens 200 cards, each under a UI animator whose clip drives ten curves. skiff-bench measures them once `isReady` is
-- set.

local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
layer:Find("LoadingView").gameObject:SetActive(false)
GameObjects.Create("uis/bench", "cards.prefab", false, function(_, view)
    view.name = "Cards"
    isReady = true
end, LoadPriority.High, layer)
