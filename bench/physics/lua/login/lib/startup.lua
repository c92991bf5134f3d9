-- Opens the two physics templates. skiff-bench measures them once `isReady` is set.

local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
layer:Find("LoadingView").gameObject:SetActive(false)
local left = 2
local function Done(_, view)
    view.name = view.name:gsub("%(Clone%)", "")
    left = left - 1
    isReady = left == 0
end
GameObjects.Create("uis/physics", "stack.prefab", false, Done, LoadPriority.High, layer)
GameObjects.Create("uis/physics", "rays.prefab", false, Done, LoadPriority.High,
                   OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform)
