-- The harbour's reeds: plants painted with a brush onto a host template of their own, which only forward frames draw.
-- They stand while the harbour is the scene, and are given back when another scene comes.
local Reeds = {}

local BUNDLE, TEMPLATE = "scenes/reeds", "reeds.prefab"

function Reeds.Show(isShown)
    if isShown == (Reeds.id ~= nil) then return end
    if not isShown then
        GameObjects.Release(Reeds.id)
        Reeds.id = nil
        return
    end
    local id
    id = GameObjects.Create(BUNDLE, TEMPLATE, false, function(answered)
        -- A failed load answers 0, and a later Show asks again.
        if answered == 0 and Reeds.id == id then Reeds.id = nil end
    end, LoadPriority.Normal, nil)
    Reeds.id = id ~= 0 and id or nil
end

return Reeds
