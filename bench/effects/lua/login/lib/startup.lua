-- Opens the two sets of particle systems: "Billboards" and "Meshes". skiff-bench switches off the one that a row does
-- not measure, once `isReady` is set.

local scene = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
OrvelEngine.GameObject.Find("GameRoot/UILayer").transform:Find("LoadingView").gameObject:SetActive(false)
local left = 2
local function Done(_, view)
    view.name = view.name:gsub("%(Clone%)", "")
    left = left - 1
    isReady = left == 0
end
GameObjects.Create("uis/particles", "billboards.prefab", false, Done, LoadPriority.High, scene)
GameObjects.Create("uis/particles", "meshes.prefab", false, Done, LoadPriority.High, scene)
