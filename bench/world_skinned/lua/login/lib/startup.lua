-- 120 figures of 30 bones playing one looping clip, figure c started c / 120 s into it. After 10 frames of warm-up,
-- prints skinned_ms, the median of 200 frames of processor time. The figures are skinned on the GPU from their baked
-- clip, which only batch frames read; for frames without batch drawing skiff-bench asks for the forward crowd
-- (`SKINNED_FORWARD`), the same figures as skinned mesh renderers over bone nodes that their clip turns.

-- skiff-bench asks for the throng of 2,000 to draw as many skinned renderers of one mesh, whose frames it times
-- itself once the script has set `isThrongReady` (and `skinnedFigures`), and for the 500 players, whose late phase it
-- times itself once the script has set `isPlayersReady`: every other one fades into Sway over 1,000 s, so that half of
-- them are fading throughout.
local kBundle, kTemplate = "uis/world_skinned", "crowd.prefab"
local isThrong = os.getenv("SKINNED_THRONG") ~= nil
if isThrong then kBundle, kTemplate = "uis/world_throng", "throng.prefab" end
local isPlayers = os.getenv("SKINNED_PLAYERS") ~= nil
if isPlayers then kBundle, kTemplate = "uis/world_players", "players.prefab" end
local isForward = os.getenv("SKINNED_FORWARD") ~= nil
if isForward then kBundle = "uis/world_forward" end
local kFadeSeconds = 1000
local kWarmFrames = 10
local kFrameCount = 200
local kClipSeconds = 1
local kState = "Swing"

local function Report(name, value)
    print(string.format("%s %.4f", name, value))
end

local function Play()
    local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
    layer:Find("LoadingView").gameObject:SetActive(false)
    local scene = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
    local isAnswered, crowd
    GameObjects.Create(kBundle, kTemplate, false, function(_, go) crowd, isAnswered = go, true end,
        LoadPriority.High, scene)
    while not isAnswered do WaitFrames() end
    assert(crowd, kTemplate)

    -- The figures stand under the crowd, or in groups under the throng.
    local figures = {}
    -- Scripts ask for the host animator; the forward figures answer with the in-house one, as frames without batch
    -- drawing do.
    local animatorType = typeof(OrvelEngine.Animator)
    local function Gather(parent)
        for i = 0, parent.childCount - 1 do
            local child = parent:GetChild(i)
            local animator = child:GetComponent(animatorType)
            if animator then figures[#figures + 1] = animator else Gather(child) end
        end
    end
    Gather(crowd.transform)
    for c, animator in ipairs(figures) do animator:Play(kState, 0, (c - 1) / #figures / kClipSeconds) end
    if isPlayers then
        WaitFrames(kWarmFrames)
        for c = 2, #figures, 2 do figures[c]:CrossFade("Sway", kFadeSeconds / kClipSeconds) end
        isPlayersReady = true
        while true do WaitFrames() end
    end

    WaitFrames(kWarmFrames)
    if isThrong then
        skinnedFigures = #figures
        isThrongReady = true
        while true do WaitFrames() end
    end
    local times = {}
    for frame = 1, kFrameCount do
        local start = os.clock()
        WaitFrames()
        times[frame] = os.clock() - start
    end
    table.sort(times)
    Report("skinned_figures", #figures)
    Report("skinned_ms", times[kFrameCount / 2] * 1000)
end

StartRoutine(function()
    local isDone, failure = xpcall(Play, debug.traceback)
    if not isDone then print_error(failure) end
    OrvelEngine.Application.Quit(isDone and 0 or 1)
end)
