-- 5,000 static renderers of 200 meshes under one directional light, and a camera 3 units up, looking 10 degrees down,
-- that turns 1 degree a frame. Prints scene_build_ms, from the scene's load to the end of the first frame that draws
-- it, and scene_ms, the median of 200 frames; both are processor time. Play it with --set isUseRBatch=false and
-- --set isUseRBatchDraw=false for forward frames.

local kFrameCount = 200
local kPitch = 10
local kTurnPerFrame = 1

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
    local isAnswered, isLoaded
    RSceneLoads.LoadScene(name, function(isDone) isAnswered, isLoaded = true, isDone end)
    while not isAnswered do WaitFrames() end
    assert(isLoaded, name)
end

local function Play()
    local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
    layer:Find("LoadingView").gameObject:SetActive(false)
    local scene = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
    local eye = Create("uis/world_scene", "eye.prefab", scene).transform
    RSceneEngine.SetFocusTransform(eye)
    WaitFrames()

    local start = os.clock()
    Load("world_main")
    WaitFrames()
    Report("scene_build_ms", (os.clock() - start) * 1000)

    local times = {}
    for frame = 1, kFrameCount do
        eye.localEulerAngles = Vector3.New(kPitch, frame * kTurnPerFrame, 0)
        local begin = os.clock()
        WaitFrames()
        times[frame] = os.clock() - begin
    end
    table.sort(times)
    Report("scene_ms", times[kFrameCount / 2] * 1000)
end

StartRoutine(function()
    local isDone, failure = xpcall(Play, debug.traceback)
    if not isDone then print_error(failure) end
    OrvelEngine.Application.Quit(isDone and 0 or 1)
end)
