-- 20 emitters that keep 500 particles each alive. After 90 frames of warm-up, prints particles_ms, the median of 200
-- frames of processor time.

local kWarmFrames = 90
local kFrameCount = 200

local function Report(name, value)
    print(string.format("%s %.4f", name, value))
end

local function Play()
    local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
    layer:Find("LoadingView").gameObject:SetActive(false)
    local scene = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
    local isAnswered, emitters
    GameObjects.Create("uis/world_particles", "emitters.prefab", false,
        function(_, go) emitters, isAnswered = go, true end, LoadPriority.High, scene)
    while not isAnswered do WaitFrames() end
    assert(emitters, "emitters.prefab")

    WaitFrames(kWarmFrames)
    local times = {}
    for frame = 1, kFrameCount do
        local start = os.clock()
        WaitFrames()
        times[frame] = os.clock() - start
    end
    table.sort(times)
    Report("particles_ms", times[kFrameCount / 2] * 1000)
end

StartRoutine(function()
    local isDone, failure = xpcall(Play, debug.traceback)
    if not isDone then print_error(failure) end
    OrvelEngine.Application.Quit(isDone and 0 or 1)
end)
