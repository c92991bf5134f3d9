-- The name tag over the deckhand: the player's name, placed on the screen over a point of the harbour and sized by
-- its distance from the camera.
local Server = require "lib/server"
local View = require "lib/view"

local Tag = View.Define("uis/view/harbour", "tag.prefab")

function Tag:OnOpen()
    self:Get("name", OrvelEngine.UI.Text).text = Server.playerName or ""
end

-- Puts the tag over a point, which it follows from then on.
function Tag:Follow(point)
    if not self.root then return end
    self:Get("tag", UIFollowTarget).Target = point
    self:Get("tag", UIFollowDistance).TargetTransform = point
end

return Tag
