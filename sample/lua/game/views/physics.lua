-- Wooden boxes that fall onto a shelf and jump when tapped, and a bell under a star that keeps the taps on its arms
-- from it.
local Layout = require "lib/layout"
local View = require "lib/view"
local UI = OrvelEngine.UI

local Physics = View.Define("uis/view/physics", "physics.prefab")

-- Pixels a second, upwards, given to a tapped box.
local JUMP_SPEED = 700

-- What has a body, which takes its place in the view as it wakes.
local BODIES = {"floor", "box1", "box2", "box3", "box4", "star"}

function Physics:OnOpen()
    self.isAwake = false
    for index = 1, 4 do
        local body = self:Get("box" .. index, RRigidbody2D)
        self:OnClick("box" .. index, function() body:AddForceImpulse(Vector2.New(0, body.mass * JUMP_SPEED)) end)
    end
    self.rings = 0
    self:OnClick("bell", function()
        self.rings = self.rings + 1
        WebGLWebAudio.PlayAudioClip("audio/bell", false, nil)
        self:Get("count", UI.Text).text = tostring(self.rings)
    end)
end

-- A body takes its place as it wakes, and the view's canvas gets the screen's size only as it is first drawn: the bodies
-- wake after that, where they are drawn.
function Physics:OnUpdate()
    if self.isAwake then return end
    local width, height = Layout.GetCanvasSize()
    local size = self.root.transform.rect
    if math.abs(size.width - width) > 1 or math.abs(size.height - height) > 1 then return end
    self.isAwake = true
    for _, name in ipairs(BODIES) do self.objects[name]:SetActive(true) end
end

return Physics
