-- The scene behind the lobby: a skiff that turns on the swell, and goes where the joystick steers it.
local Options = require "options"
local View = require "lib/view"

local Harbour = View.Define("scenes/harbour", "harbour.prefab", "GameRoot/SceneObjLayer")

local SPEED = 6
-- The deckhand waves this long after the harbour opens.
local WAVE_DELAY = 1.5
local IDLE_DEGREES_PER_SECOND = 14
local STEERING_RATE = 5
-- The basin, from the mooring: the skiff sails it from the rocks to the pier, up to the quay.
local LEFT, RIGHT, NEAR, FAR = -40, 40, -22, 9
-- The camera follows the skiff from behind and above.
local CAMERA_HEIGHT, CAMERA_BEHIND = 2.4, 10
-- A flare leaves the skiff for the buoy this long after the last one came down.
local FLARE_PAUSE = 1.5

local function Clamp(value, least, most)
    return math.max(least, math.min(most, value))
end

function Harbour:OnOpen()
    self.skiff = self.objects.skiff.transform
    self.camera = self.objects.camera.transform
    self.flare = self.objects.flare
    self.flight = self.flare:GetComponent(typeof(ProjectileSingle))
    self.nextFlare = FLARE_PAUSE
    self.x, self.z, self.heading, self.time = 0, 0, 115, 0
    self.hasWaved = false
    self:Steer(0, 0)
    Options.onChanged = function() self:ApplyOptions() end
    self:ApplyOptions()
    -- The scene may have come first.
    local mooring = RSceneEngine.GetLinkTransform("skiff_mooring")
    if mooring then
        self:Moor(mooring)
        RSceneEngine.SetFocusTransform(self.skiff)
    end
end

-- Puts the skiff and its camera at the scene's mooring, back at its start, in front of the scene's own sky; nil leaves them
-- where they are.
function Harbour:Moor(mooring)
    if not mooring then return end
    self.root.transform.position = mooring.position
    self.root.transform.rotation = mooring.rotation
    self.x, self.z = 0, 0
    -- A scene brings its own sky and water, which the painted backdrop would cover.
    self.objects.backdrop:SetActive(false)
end

function Harbour:OnClose()
    Options.onChanged = nil
end

function Harbour:ApplyOptions()
    self.isTurning = Options.Get("turning") == 1
    self:Get("camera", UICameraSnapshotK7):SetSceneVolumeEnable(Options.Get("bloom") == 1)
    LuaCall.SetMainCameraScale(Options.Get("sceneScale") / 100)
end

-- To the right and away from the camera, each from -1 to 1.
function Harbour:Steer(x, z)
    self.steerX, self.steerZ = x, z
end

function Harbour:OnUpdate(seconds)
    if self.steerX ~= 0 or self.steerZ ~= 0 then
        self.x = Clamp(self.x + self.steerX * SPEED * seconds, LEFT, RIGHT)
        self.z = Clamp(self.z + self.steerZ * SPEED * seconds, NEAR, FAR)
        local offCourse = (math.deg(math.atan2(self.steerX, self.steerZ)) - self.heading + 180) % 360 - 180
        self.heading = self.heading + offCourse * math.min(1, STEERING_RATE * seconds)
    elseif self.isTurning then
        self.heading = self.heading + IDLE_DEGREES_PER_SECOND * seconds
    end
    self.time = self.time + seconds
    if self.nextFlare and self.time >= self.nextFlare then self:FireFlare() end
    if not self.hasWaved and self.time > WAVE_DELAY then
        self.hasWaved = true
        self:Get("deckhand", OrvelEngine.Animator):SetTrigger("wave")
    end
    local swell = math.sin(self.time * 1.3)
    self.skiff.localPosition = Vector3.New(self.x, 0.03 * swell, self.z)
    self.camera.localPosition = Vector3.New(self.x, CAMERA_HEIGHT, self.z - CAMERA_BEHIND)
    self.skiff.localEulerAngles = Vector3.New(1.5 * swell, self.heading, 3 * math.sin(self.time * 0.9))
end

-- A fresh start empties the flare's trail, so that it does not reach back to where the last one fell.
function Harbour:FireFlare()
    self.nextFlare = nil
    self.flare:SetActive(false)
    self.flare.transform.position = self.skiff.position + Vector3.New(0, 0.6, 0)
    self.flare:SetActive(true)
    self.flight:Play(self.objects.buoy.transform, nil, function() self.nextFlare = self.time + FLARE_PAUSE end,
        Vector3.New(0, 0, 0))
end

return Harbour
