-- Short cut-scenes over the lobby, each a caption that slides in and fades, with a button that skips it: one as the
-- harbour opens, in which the deckhand bows, and one for each voyage between the harbour and the isle.
local View = require "lib/view"

local CutScene = {}

local Scene = setmetatable({}, {__index = View})
Scene.__index = Scene

-- Seconds of game time that a cut-scene waits for its timeline before the game goes on without it.
local TIMELINE_PATIENCE = 10
local PLAYING = OrvelEngine.Playables.PlayState.Playing

local function Define(asset)
    return setmetatable(View.Define("uis/view/cg", asset), Scene)
end

-- `done` is told once, when the cut-scene ends, is skipped, or could not be had. A caption given replaces the
-- template's own. `actors` are objects of the scene that play in it, by the name of their tracks.
function Scene:Play(done, caption, actors)
    self:Close()
    self.onEnd, self.caption, self.actors, self.waited = done, caption, actors, 0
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
    self.controller = self.root:GetComponent(typeof(CGController))
    self.controller:SetPlayEndCallback(function() self:Finish() end)
    self:OnClick("skip", function() self:Skip() end)
    if not self.actors then self.controller:Play() end
end

-- The controller skips only what its director plays. A skip pressed while the timeline is still on its way, before
-- anything plays or an actor has gone in, ends the cut-scene all the same, as the controller's skip would.
function Scene:Skip()
    if self.controller:GetPlayableDirector().state == PLAYING then return self.controller:Skip() end
    self:Finish()
end

-- The actors go in once the timeline has come with the tracks that they take, and it plays from its start with them.
-- A timeline that does not come ends the cut-scene, as a skip would.
function Scene:OnUpdate(seconds)
    if not self.controller:GetPlayableDirector().playableAsset then
        self.waited = self.waited + seconds
        if self.waited < TIMELINE_PATIENCE then return end
        print_warning(string.format("The cut-scene %s goes on without its timeline, which has not come in %d s",
            self.asset, TIMELINE_PATIENCE))
        return self:Finish()
    end
    local actors = self.actors
    if not actors then return end
    self.actors = nil
    for track, actor in pairs(actors) do self.controller:AddActor(actor, track) end
    self.controller:Play()
end

CutScene.intro = Define("intro.prefab")
CutScene.voyage = Define("voyage.prefab")

return CutScene
