-- Opens the ground and its movers, and the name tags over their targets. skiff-bench measures them once `isReady` is
-- set.

local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
local scene = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
layer:Find("LoadingView").gameObject:SetActive(false)
local left = 4
local function Done(_, view)
    view.name = view.name:gsub("%(Clone%)", "")
    left = left - 1
    isReady = left == 0
end
GameObjects.Create("uis/movers", "ground.prefab", false, Done, LoadPriority.High, scene)
GameObjects.Create("uis/movers", "movers.prefab", false, Done, LoadPriority.High, scene)
GameObjects.Create("uis/movers", "targets.prefab", false, Done, LoadPriority.High, scene)
GameObjects.Create("uis/movers", "tags.prefab", false, Done, LoadPriority.High, layer)
