-- Short cut-scenes over the lobby, each a caption that slides in and fades, with a button that skips it: one as the
-- harbour opens, and one for each voyage between the harbour and the isle.
local View = require "lib/view"

local CutScene = {}

local Scene = setmetatable({}, {__index = View})
Scene.__index = Scene

local function Define(asset)
    return setmetatable(View.Define("uis/view/cg", asset), Scene)
end

-- `done` is told once, when the cut-scene ends, is skipped, or could not be had. A caption given replaces the
-- template's own.
function Scene:Play(done, caption)
    self:Close()
    self.onEnd, self.caption = done, caption
    self:Open(function(isOpen)
        if not isOpen then self:Finish() end
    end)
end

function Scene:Finish()
    local done = self.onEnd
    self.onEnd = nil
    self:Close()
    if done then done() end
end

-- Closes it without telling anyone.
function Scene:Stop()
    self.onEnd = nil
    self:Close()
end

function Scene:OnOpen()
    if self.caption then self:Get("title", OrvelEngine.UI.Text).text = self.caption end
    local controller = self.root:GetComponent(typeof(RGUICGController))
    controller:SetPlayEndCallback(function() self:Finish() end)
    controller:Play()
end

CutScene.intro = Define("intro.prefab")
CutScene.voyage = Define("voyage.prefab")

return CutScene
