-- 1,000 box colliders at places and of sizes from one random sequence, then 50 frames of 10,000 rays each, every ray
-- cast from Lua for its nearest hit. Prints raycast_ns, the casting time of the median frame over its rays, and the
-- share of the rays that hit.

local kBoxCount = 1000
local kFrameCount = 50
local kRayCount = 10000
local kRayLength = 100
local kSpan = 100
local kAnyLayer = -1

-- x <- (1664525 x + 1013904223) mod 2^32 from 12345; every product stays below 2^53, so doubles hold it exactly.
local seed = 12345
local function Random()
    seed = (1664525 * seed + 1013904223) % 4294967296
    return seed / 4294967296
end

local function Report(name, value)
    print(string.format("%s %.4f", name, value))
end

local function Create(name, parent)
    local object, isAnswered
    GameObjects.Create("uis/world_raycast", name, false, function(_, go) object, isAnswered = go, true end,
        LoadPriority.High, parent)
    while not isAnswered do WaitFrames() end
    return assert(object, name)
end

local function PlaceBoxes(template, parent)
    for _ = 1, kBoxCount do
        local box = LuaRGUI.GameObjectInstantiate(template, parent).transform
        local x, y, z = Random() * kSpan, Random() * kSpan, Random() * kSpan
        box.localPosition = Vector3.New(x, y, z)
        box.localScale = Vector3.New(1 + 4 * Random(), 1 + 4 * Random(), 1 + 4 * Random())
    end
    template:SetActive(false)
    RPhysics.SyncTransforms()
end

-- A frame's rays, made before its casts so that only the casting is timed.
local origins, directions = {}, {}
local function MakeRays()
    for i = 1, kRayCount do
        origins[i] = Vector3.New(Random() * kSpan, Random() * kSpan, Random() * kSpan)
        local z = 2 * Random() - 1
        local angle = 2 * math.pi * Random()
        local r = math.sqrt(1 - z * z)
        directions[i] = Vector3.New(r * math.cos(angle), r * math.sin(angle), z)
    end
end

-- The ray's hits come in registration order, so the nearest is looked for among them.
local function CastAll()
    local hitCount = 0
    for i = 1, kRayCount do
        local nearest = math.huge
        for _, hit in ipairs(RPhysics.RaycastAllUnsafe(origins[i], directions[i], kRayLength, kAnyLayer)) do
            if hit.transform and hit.distance < nearest then nearest = hit.distance end
        end
        if nearest < math.huge then hitCount = hitCount + 1 end
    end
    return hitCount
end

local function Play()
    local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
    layer:Find("LoadingView").gameObject:SetActive(false)
    local scene = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
    PlaceBoxes(Create("box.prefab", scene), scene)
    WaitFrames()

    local times, hits = {}, 0
    for frame = 1, kFrameCount do
        MakeRays()
        local start = os.clock()
        hits = hits + CastAll()
        times[frame] = os.clock() - start
        WaitFrames()
    end
    table.sort(times)
    Report("raycast_ns", times[math.ceil(kFrameCount / 2)] * 1e9 / kRayCount)
    Report("raycast_hit_share", hits / (kFrameCount * kRayCount))
end

StartRoutine(function()
    local isDone, failure = xpcall(Play, debug.traceback)
    if not isDone then print_error(failure) end
    OrvelEngine.Application.Quit(isDone and 0 or 1)
end)
