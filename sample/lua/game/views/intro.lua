-- A short cut-scene as the harbour opens: a caption slides in and fades, and a button skips it.
local View = require "lib/view"

local Intro = View.Define("uis/view/cg", "intro.prefab")

-- `done` is told once, when the cut-scene ends, is skipped, or could not be had.
function Intro.Play(done)
    Intro.onEnd = done
    Intro:Open(function(isOpen)
        if not isOpen then Intro.Finish() end
    end)
end

function Intro.Finish()
    local done = Intro.onEnd
    Intro.onEnd = nil
    Intro:Close()
    if done then done() end
end

function Intro:OnOpen()
    local controller = self.root:GetComponent(typeof(RGUICGController))
    controller:SetPlayEndCallback(Intro.Finish)
    controller:Play()
end

return Intro
