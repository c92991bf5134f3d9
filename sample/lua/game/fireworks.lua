-- Fireworks over the harbour, fired from the lobby where the camera looks: ahead and to the left, clear of the news.
-- Their effect control says when the show is over; they are given back then, and the next press fires a new show.
-- One show at a time.
local Harbour = require "harbour"

local Fireworks = {}

-- From the camera: how far ahead, to the left and below its eye the rockets leave.
local AHEAD, LEFT, BELOW = 16, 4, 2.5

-- Calls `onEnd` once the show is over; false if one is still going.
function Fireworks.Launch(onEnd)
    if Fireworks.id or not Harbour.root then return false end
    local id
    id = GameObjects.Create("effects/fireworks", "fireworks.prefab", false, function(_, show)
        local eye = Harbour.objects.camera.transform
        show.transform.position = eye.position + eye.forward * AHEAD - eye.right * LEFT - Vector3.New(0, BELOW, 0)
        Fireworks.control = show:GetComponent(typeof(EffectControl))
        Fireworks.control:WaitFinsh(function()
            GameObjects.Release(id)
            Fireworks.id, Fireworks.control = nil, nil
            if onEnd then onEnd() end
        end)
        Fireworks.control:Play()
    end, LoadPriority.High, Harbour.root.transform)
    Fireworks.id = id
    return true
end

return Fireworks
