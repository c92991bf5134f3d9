-- Wooden boxes that fall onto a shelf and jump when tapped, and a bell that rings only between the arms of its star.
local View = require "lib/view"
local UI = OrvelEngine.UI

local Physics = View.Define("uis/view/physics", "physics.prefab")

-- Pixels a second, upwards, given to a tapped box.
local JUMP_SPEED = 700

function Physics:OnOpen()
    for index = 1, 4 do
        local body = self:Get("box" .. index, RRigidbody2D)
        self:OnClick("box" .. index, function() body:AddForceImpulse(Vector2.New(0, body.mass * JUMP_SPEED)) end)
    end
    self.rings = 0
    self:OnClick("bell", function()
        self.rings = self.rings + 1
        self:Get("count", UI.Text).text = tostring(self.rings)
    end)
end

return Physics
