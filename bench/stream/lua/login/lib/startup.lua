-- The streaming scene: the focus crosses 5,000 renderers in 600 frames, from 80 units beyond the west end, where
-- nothing is near, to as far beyond the east, and the renderers within 70 units load their meshes and textures. Prints cross_ms, the processor
-- time of the crossing. `isReady` is set once the scene is in with the focus at the start; skiff-bench then holds
-- the script with `isHeld` and moves the focus itself.

local kFrameCount = 600
local kStart, kEnd = -280, 280

isReady = false

local function Create(bundle, name, parent)
    local object, isAnswered
    GameObjects.Create(bundle, name, false, function(_, go) object, isAnswered = go, true end, LoadPriority.High,
        parent)
    while not isAnswered do WaitFrames() end
    return assert(object, name)
end

local function Play()
    local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
    layer:Find("LoadingView").gameObject:SetActive(false)
    local scene = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
    local eye = Create("uis/stream", "eye.prefab", scene).transform
    eye.position = Vector3.New(kStart, 3, 0)
    RSceneEngine.SetFocusTransform(eye)
    local isAnswered
    RSceneLoads.LoadScene("stream_main", function() isAnswered = true end)
    while not isAnswered do WaitFrames() end
    WaitFrames(30)
    isReady = true
    WaitFrames()
    while isHeld do WaitFrames() end

    local begin = os.clock()
    for frame = 1, kFrameCount do
        eye.position = Vector3.New(kStart + (kEnd - kStart) * frame / kFrameCount, 3, 0)
        WaitFrames()
    end
    print(string.format("cross_ms %.4f", (os.clock() - begin) * 1000))
end

StartRoutine(function()
    local isDone, failure = xpcall(Play, debug.traceback)
    if not isDone then print_error(failure) end
    OrvelEngine.Application.Quit(isDone and 0 or 1)
end)
