-- The scene behind the lobby: a skiff that turns on the swell and goes where the joystick steers it, and a deckhand
-- who walks the quay to wherever it is tapped. The camera follows whichever of them moved last.
local Options = require "options"
local Quay = require "harbour_quay"
local Tag = require "harbour_tag"
local View = require "lib/view"

local Harbour = View.Define("scenes/harbour", "harbour.prefab", "GameRoot/SceneObjLayer")

local SPEED = 6
-- The deckhand waves this long after the harbour opens.
local WAVE_DELAY = 1.5
local IDLE_DEGREES_PER_SECOND = 14
local STEERING_RATE = 5
-- The basin, from the mooring: the skiff sails it from the rocks to the pier, up to the quay.
local LEFT, RIGHT, NEAR, FAR = -40, 40, -22, 9
-- How far behind each the camera rides, and how far it looks down: on the skiff from afar and low, on the deckhand
-- closer and from above, so that the quay's crates do not hide it.
local SKIFF_DISTANCE, DECKHAND_DISTANCE = 10.3, 6
local SKIFF_PITCH, DECKHAND_PITCH = 5, 18
-- A flare leaves the skiff for the buoy this long after the last one came down.
local FLARE_PAUSE = 1.5
-- In units a second, and degrees a second for its turns.
local WALK_SPEED, TURN_SPEED = 2.2, 540

local function Clamp(value, least, most)
    return math.max(least, math.min(most, value))
end

function Harbour:OnOpen()
    self.skiff = self.objects.skiff.transform
    self.flare = self.objects.flare
    self.flight = self.flare:GetComponent(typeof(ProjectileSingle))
    self.follow = self:Get("rig", CameraFollow)
    self.walker = self:Get("deckhand", MoveableObject)
    self.animator = self:Get("deckhand", OrvelEngine.Animator)
    self.nextFlare = FLARE_PAUSE
    self.x, self.z, self.heading, self.time = 0, 0, 115, 0
    self.hasWaved = false
    self.path = nil
    self:Steer(0, 0)
    self:FollowSkiff()
    Options.onChanged = function() self:ApplyOptions() end
    self:ApplyOptions()

    -- A tap on the skiff shakes the camera; a tap on the quay's ground walks the deckhand there.
    self:Get("skiff", ClickableObject):SetClickListener(function() RGUICameraShake.Shake() end)
    -- Taps reach the ground through the UI too; one that lands on a button or a panel was meant for it.
    self.onGround = function(hit)
        if not OrvelEngine.EventSystems.EventSystem.IsPointerOverGameObject() then self:WalkTo(hit.point) end
    end
    self.clicks = RGUIClickManager.Instance
    if self.clicks then self.clicks:ListenClickGround(self.onGround) end
    self.walker:SetMoveCallback(function(ending) if ending == 1 then self:WalkOn() end end)
    Tag:Open(function(isOpen) if isOpen then Tag:Follow(self.objects.deckhand.transform:Find("TagPoint")) end end)

    -- The scene may have come first.
    local mooring = RSceneEngine.GetLinkTransform("skiff_mooring")
    if mooring then
        self:Moor(mooring)
        RSceneEngine.SetFocusTransform(self.skiff)
    end
end

-- Puts the skiff and the deckhand at the scene's mooring, back at their start, in front of the scene's own sky; nil
-- leaves them where they are.
function Harbour:Moor(mooring)
    if not mooring then return end
    self:Halt()
    self.root.transform.position = mooring.position
    self.root.transform.rotation = mooring.rotation
    self.x, self.z = 0, 0
    -- A scene brings its own sky and water, which the painted backdrop would cover.
    self.objects.backdrop:SetActive(false)
end

function Harbour:OnClose()
    Options.onChanged = nil
    if self.clicks then self.clicks:UnlistenClickGround(self.onGround) end
    self.clicks = nil
    Tag:Close()
end

function Harbour:ApplyOptions()
    self.isTurning = Options.Get("turning") == 1
    self:Get("camera", UICameraSnapshotK7):SetSceneVolumeEnable(Options.Get("bloom") == 1)
    LuaCall.SetMainCameraScale(Options.Get("sceneScale") / 100)
end

function Harbour:FollowSkiff()
    self:FollowOn(self.skiff, SKIFF_DISTANCE, SKIFF_PITCH)
end

function Harbour:FollowOn(target, distance, pitch)
    if self.follow.Target == target then return end
    self.follow.Target = target
    self.follow.Distance = distance
    self.follow:ChangeAngle(pitch, 0)
end

-- To the right and away from the camera, each from -1 to 1.
function Harbour:Steer(x, z)
    self.steerX, self.steerZ = x, z
    if (x ~= 0 or z ~= 0) and self.follow then self:FollowSkiff() end
end

-- Walks the deckhand to a point on the quay, around the houses, and has the camera follow it there.
function Harbour:WalkTo(point)
    local from = self.objects.deckhand.transform.position
    local path = Quay.FindPath(from, point)
    if not path then return end
    self.path = path
    self:FollowOn(self.objects.deckhand.transform, DECKHAND_DISTANCE, DECKHAND_PITCH)
    self.animator:SetBool("walking", true)
    self:WalkOn()
end

-- Goes on to the next corner of the path, or stands where it ended.
function Harbour:WalkOn()
    local path = self.path
    local point = path and table.remove(path, 1)
    if not point then return self:Halt() end
    self.walker:RotateTo(point, TURN_SPEED)
    self.walker:MoveTo(point, WALK_SPEED)
end

function Harbour:Halt()
    self.path = nil
    if self.animator then self.animator:SetBool("walking", false) end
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
        self.animator:SetTrigger("wave")
    end
    local swell = math.sin(self.time * 1.3)
    self.skiff.localPosition = Vector3.New(self.x, 0.03 * swell, self.z)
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
