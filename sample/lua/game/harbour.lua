-- The scene behind the lobby: a skiff that turns on the swell and goes where the joystick steers it, a deckhand who
-- walks the quay to wherever it is tapped, and a dinghy that slides along the pier to a tap on its planks. The camera
-- follows whichever of them moved last; swipes turn it round and pinches bring it closer.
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
local DINGHY_DISTANCE, DINGHY_PITCH = 7, 16
-- A flare leaves the skiff for the buoy this long after the last one came down.
local FLARE_PAUSE = 1.5
-- In units a second, and degrees a second for its turns.
local WALK_SPEED, TURN_SPEED = 2.2, 540
local DINGHY_SPEED = 5
-- The magic circle at the dinghy's goal, across in units, and how fast it spins while the dinghy comes, in degrees a
-- second.
local CIRCLE_SIZE, CIRCLE_SPIN = 1.6, 40
-- How much nearer the camera comes for each pixel that two fingers spread, and its nearest and farthest.
local PINCH_ZOOM, NEAREST, FARTHEST = 0.03, 4, 14
-- The deckhand fades in over this long as the harbour opens, then hails the skiff: its left arm swings up by this
-- much, about the way it faces, and down again, over the hail's seconds.
local FADE_IN_SECONDS = 0.8
local HAIL_DEGREES, HAIL_SECONDS = 110, 2
-- The deckhand's coats, which a tap on it goes through in turn; it wears the first as the harbour opens. A coat's
-- place here is its resource id for the skin change.
local COATS = {"work", "navy"}

local function Clamp(value, least, most)
    return math.max(least, math.min(most, value))
end

function Harbour:OnOpen()
    self.skiff = self.objects.skiff.transform
    self.spray = self.objects.skiff:GetComponent(typeof(SRPEffect))
    self.flare = self.objects.flare
    self.flight = self.flare:GetComponent(typeof(ProjectileSingle))
    self.follow = self:Get("rig", CameraFollow)
    self.walker = self:Get("deckhand", MoveableObject)
    self.dinghy = self:Get("dinghy", MoveableObject)
    self.circle = self:Get("circle", Fazhen)
    self.animator = self:Get("deckhand", OrvelEngine.Animator)
    self.actor = self:Get("deckhand", ActorRender)
    self.arm = self.actor:FindNode("upper_arm_l").transform
    self.hailStart = nil
    self.actor:PlayFadeEffect(true, FADE_IN_SECONDS, function() self.hailStart = self.time end)
    self.onLate = function() self:Hail() end
    LateBeat:Add(self.onLate)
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
    -- A tap on the deckhand changes its coat.
    self.skin = self:Get("deckhand", ChangeSkin)
    self.coats, self.coatIds, self.coat = {}, {}, 1
    for index, name in ipairs(COATS) do
        self.coatIds[index] = GameObjects.Create("actors/coats", name .. ".prefab", false, function(_, coat)
            self.coats[index] = coat:GetComponent(typeof(ActorRender))
        end, LoadPriority.High, self.root.transform)
    end
    self:Get("deckhand", ClickableObject):SetClickListener(function() self:ChangeCoat() end)
    -- Forward frames also throw the host's own spray off the masthead, which batch frames do not draw.
    self.hostSprayId = nil
    if not LuaCall.GetIsUseRBatchDraw() then
        self.hostSprayId = GameObjects.Create("scenes/harbour", "mast_spray.prefab", false, function() end,
            LoadPriority.High, self.skiff:Find("Mast"))
    end
    -- Taps reach the ground through the UI too; one that lands on a button or a panel was meant for it.
    self.onGround = function(hit)
        if OrvelEngine.EventSystems.EventSystem.IsPointerOverGameObject() then return end
        if self:IsOnPier(hit.point) then
            self:SendDinghy(hit.point)
        else
            self:WalkTo(hit.point)
        end
    end
    self.clicks = RGUIClickManager.Instance
    if self.clicks then self.clicks:ListenClickGround(self.onGround) end
    self.walker:SetMoveCallback(function(ending) if ending == 1 then self:WalkOn() end end)
    self.dinghy:SetMoveCallback(function(ending) if ending == 1 then self.objects.circle:SetActive(false) end end)
    self:ListenGestures()
    Tag:Open(function(isOpen) if isOpen then Tag:Follow(self.objects.deckhand.transform:Find("TagPoint")) end end)

    -- The scene may have come first.
    local mooring = RSceneEngine.GetLinkTransform("skiff_mooring")
    if mooring then
        self:Moor(mooring)
        RSceneEngine.SetFocusTransform(self.follow.Target or self.skiff)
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
    -- The deckhand's shadow falls from this scene's light, which the projector looks for as it wakes.
    self.objects.shade:SetActive(false)
    self.objects.shade:SetActive(true)
    self:Get("shade", ShadowProjector):SetTarget(self.objects.deckhand.transform)
    local berth = RSceneEngine.GetLinkTransform("dinghy_berth")
    if berth then
        self.dinghy:StopMove()
        self.objects.dinghy:SetActive(true)
        self.dinghy:SetPosition(berth.position)
        self.objects.dinghy.transform.rotation = berth.rotation
    end
end

function Harbour:OnClose()
    Options.onChanged = nil
    LateBeat:Remove(self.onLate)
    self.actor, self.arm, self.hailStart = nil, nil, nil
    if self.clicks then self.clicks:UnlistenClickGround(self.onGround) end
    self.clicks = nil
    Gestures.onTouchStart:RemoveListener(self.onTouchStart)
    Gestures.onTouchDown:RemoveListener(self.onTouchDown)
    Gestures.onTouchUp:RemoveListener(self.onTouchUp)
    Gestures.onTouchCancel:RemoveListener(self.onTouchUp)
    Tag:Close()
    for _, id in ipairs(self.coatIds) do GameObjects.Release(id) end
    if self.hostSprayId then GameObjects.Release(self.hostSprayId) end
    self.hostSprayId = nil
    self.skin, self.coats, self.coatIds = nil, nil, {}
end

-- Puts on the next coat, once it has come.
function Harbour:ChangeCoat()
    local next = self.coat % #COATS + 1
    local coat = self.coats[next]
    if not coat then return end
    self.coat = next
    self.skin:ChangeBody(coat, next)
end

-- The effects quality levels of the settings' high, medium and low: the skiff's spray trail shows only at the first,
-- its drops at the first two.
local EFFECT_LEVELS = {[0] = 0, 2, 3}

function Harbour:ApplyOptions()
    self.isTurning = Options.Get("turning") == 1
    self.spray:SetOverrideQualityLevel(EFFECT_LEVELS[Options.Get("effects")] or 0)
    self:Get("camera", UICameraSnapshotK7):SetSceneVolumeEnable(Options.Get("bloom") == 1)
    LuaCall.SetMainCameraScale(Options.Get("sceneScale") / 100)
end

-- After the animator has posed the arm for this frame, the hail lifts it further, the more the nearer it is to the
-- middle of the hail.
function Harbour:Hail()
    if not self.hailStart then return end
    local progress = (self.time - self.hailStart) / HAIL_SECONDS
    if progress >= 1 then
        self.hailStart = nil
        return
    end
    local angle = -HAIL_DEGREES * math.sin(math.pi * progress)
    local lift = Quaternion.AngleAxis(angle, self.objects.deckhand.transform.forward)
    self.arm.rotation = lift * self.arm.rotation
end

-- Greys the deckhand while the settings are open, or gives it its colours back.
function Harbour:SetDeckhandGrey(isGrey)
    if self.actor then self.actor:SetIsGray(isGrey) end
end

function Harbour:FollowSkiff()
    self:FollowOn(self.skiff, SKIFF_DISTANCE, SKIFF_PITCH)
end

-- The scene shows its props and lanterns round whatever the camera follows.
function Harbour:FollowOn(target, distance, pitch)
    if self.follow.Target == target then return end
    self.follow.Target = target
    RSceneEngine.SetFocusTransform(target)
    self.follow.Distance = distance
    self.follow:ChangeAngle(pitch, 0)
end

-- To the right and away from the camera, each from -1 to 1.
function Harbour:Steer(x, z)
    self.steerX, self.steerZ = x, z
    if (x ~= 0 or z ~= 0) and self.follow then self:FollowSkiff() end
end

-- The joystick takes its finger straight from the device and is no raycast target, so the event system does not see
-- it: while it is held, touches that begin turn the camera no more.
function Harbour:HoldStick(isHeld)
    self.isStickHeld = isHeld
    self:Steer(0, 0)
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

-- Whether a point lies on the pier's planks: inside the box that the scene's pier fills, seen from above.
function Harbour:IsOnPier(point)
    local pier = RSceneEngine.GetLinkTransform("pier")
    if not pier then return false end
    local at = pier:InverseTransformPoint(point)
    return math.abs(at.x) <= 0.5 and math.abs(at.z) <= 0.5
end

-- Sends the dinghy along the pier to a point on its planks, turning it there first, and marks the goal with the magic
-- circle, which faces the way the dinghy comes. The camera goes along behind it.
function Harbour:SendDinghy(point)
    local from = self.dinghy.transform.position
    self.circleHeading = math.deg(math.atan2(point.x - from.x, point.z - from.z))
    self.objects.circle.transform.position = point + Vector3.New(0, 0.03, 0)
    self.circle:SetSize(CIRCLE_SIZE, CIRCLE_SIZE)
    self.circle:SetRotateY(self.circleHeading)
    self.objects.circle:SetActive(true)
    self.dinghy:RotateTo(point, TURN_SPEED)
    self.dinghy:MoveTo(point, DINGHY_SPEED)
    self:FollowOn(self.objects.dinghy.transform, DINGHY_DISTANCE, DINGHY_PITCH)
end

local function IsOverUi()
    return OrvelEngine.EventSystems.EventSystem.IsPointerOverGameObject()
end

local function Spread(a, b)
    return math.sqrt((a.x - b.x) ^ 2 + (a.y - b.y) ^ 2)
end

-- Swipes on the harbour turn the camera round what it follows, and two fingers spreading or closing bring it nearer
-- or take it away. A touch that begins on a button, the joystick or a panel is theirs.
function Harbour:ListenGestures()
    self.touches, self.spread = {}, nil
    self.onTouchStart = function(gesture)
        self.touches[gesture.fingerIndex] = {position = gesture.position, isOverUi = IsOverUi()}
    end
    self.onTouchDown = function(gesture) self:OnTouchDown(gesture) end
    self.onTouchUp = function(gesture)
        self.touches[gesture.fingerIndex] = nil
        self.spread = nil
    end
    Gestures.onTouchStart:AddListener(self.onTouchStart)
    Gestures.onTouchDown:AddListener(self.onTouchDown)
    Gestures.onTouchUp:AddListener(self.onTouchUp)
    Gestures.onTouchCancel:AddListener(self.onTouchUp)
end

function Harbour:OnTouchDown(gesture)
    local touch = self.touches[gesture.fingerIndex]
    if not touch then
        touch = {position = gesture.startPosition}
        self.touches[gesture.fingerIndex] = touch
    end
    -- What lies under a finger as it comes down, and at its first move, once the event system has surely seen it:
    -- a control that takes the drag may stop looking for what is under the pointer.
    if touch.isFree == nil then touch.isFree = not (touch.isOverUi or IsOverUi() or self.isStickHeld) end
    local previous = touch.position
    touch.position = gesture.position
    if not touch.isFree then return end
    if gesture.touchCount < 2 then
        local delta = gesture.deltaPosition
        if delta.x ~= 0 or delta.y ~= 0 then self.follow:Swipe(delta.x, delta.y) end
        return
    end
    local other
    for _, each in pairs(self.touches) do
        if each ~= touch and each.isFree ~= false then other = each end
    end
    if not other then return end
    -- From where the fingers were when the pinch began, or at its last step.
    local spread, before = Spread(touch.position, other.position), self.spread or Spread(previous, other.position)
    self.follow.Distance = Clamp(self.follow.Distance - PINCH_ZOOM * (spread - before), NEAREST, FARTHEST)
    self.spread = spread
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
    if self.objects.circle.activeSelf then
        self.circleHeading = self.circleHeading + CIRCLE_SPIN * seconds
        self.circle:SetRotateY(self.circleHeading)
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
