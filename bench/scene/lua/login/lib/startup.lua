-- The scene of the batch draw's frame: 5,000 renderers of 200 meshes, 1,000 drawn one by one and 4,000 by instancing,
-- a sky and 50,000 plants, under a camera that turns 1 degree a frame. Prints draw_ms, the median of 300 frames of
-- processor time. `isReady` is set once the scene is in, for skiff-bench to measure the same frames from outside.

local kFrameCount = 300
local kPitch = 10
local kTurnPerFrame = 1

isReady = false

local function Report(name, value)
    print(string.format("%s %.4f", name, value))
end

local function Create(bundle, name, parent)
    local object, isAnswered
    GameObjects.Create(bundle, name, false, function(_, go) object, isAnswered = go, true end, LoadPriority.High,
        parent)
    while not isAnswered do WaitFrames() end
    return assert(object, name)
end

local function Load(name)
    local isAnswered
    RSceneLoads.LoadScene(name, function() isAnswered = true end)
    while not isAnswered do WaitFrames() end
end

local function Play()
    local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
    layer:Find("LoadingView").gameObject:SetActive(false)
    local scene = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
    local eye = Create("uis/scene", "eye.prefab", scene).transform
    RSceneEngine.SetFocusTransform(eye)
    Load("scene_main")
    WaitFrames()
    isReady = true
    -- skiff-bench may hold the script here while it switches scenes, before the timed frames quit the client.
    WaitFrames()
    while isHeld do WaitFrames() end

    local times = {}
    for frame = 1, kFrameCount do
        eye.localEulerAngles = Vector3.New(kPitch, frame * kTurnPerFrame, 0)
        local begin = os.clock()
        WaitFrames()
        times[frame] = os.clock() - begin
    end
    table.sort(times)
    Report("draw_ms", times[kFrameCount / 2] * 1000)
end

StartRoutine(function()
    local isDone, failure = xpcall(Play, debug.traceback)
    if not isDone then print_error(failure) end
    OrvelEngine.Application.Quit(isDone and 0 or 1)
end)
