-- Opens the one set of effects that skiff-bench asks for through `OpenEffects`: "billboards", "meshes", "trails" or
-- "coins" in the scene, or the views "sparks" and "sparks_plain". `isReady` is set once it is there.

local scene = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
layer:Find("LoadingView").gameObject:SetActive(false)
local views = {sparks = true, sparks_plain = true}

function OpenEffects(name)
    local function Done(_, view)
        view.name = view.name:gsub("%(Clone%)", "")
        isReady = true
    end
    GameObjects.Create("uis/particles", name .. ".prefab", false, Done, LoadPriority.High,
                       views[name] and layer or scene)
end
