-- The board: a grid of cells that is opened, left alone, moved and relabelled. Times are the processor time of the
-- whole process, and that of a phase is the median of its frames.

local kCellCount = tonumber(os.getenv("BOARD_CELLS")) or 1000
-- With a list of sizes, such as "1000,8000", the board grows to each in turn in one process, and only its move is
-- timed, printed as move_ms_ and the size. The sizes then meet the same state of a shared machine.
local kGrowth = os.getenv("BOARD_GROWTH")
local kColumns = 40
local kPhaseFrames = 200
local kCallCount = 1000000
-- 1280 by 720 pixels, in the units of a canvas that is 1280 high.
local kWidth, kHeight = 1280 * 1280 / 720, 1280
-- The object pool fills in the background after a start, which is no part of any phase.
local kSettleFrames = 100
-- A rate that no frame keeps up with, so that none waits for the next.
local kUnpacedFrameRate = 1000000

local rects, labels, homeX, homeY = {}, {}, {}, {}

-- The name of the phase under way, for skiff-bench to count allocations by.
phase = "start"

local function Report(name, value)
    print(string.format("%s %.4f", name, value))
end

local function Create(name, parent)
    local object, isAnswered
    GameObjects.Create("uis/board", name, false, function(_, go) object, isAnswered = go, true end, LoadPriority.High, parent)
    while not isAnswered do WaitFrames() end
    return assert(object, name)
end

local function PlaceHome(i, rows)
    homeX[i] = (((i - 1) % kColumns + 0.5) / kColumns - 0.5) * kWidth
    homeY[i] = (0.5 - (math.floor((i - 1) / kColumns) + 0.5) / rows) * kHeight
end

-- Adds cells up to `count`, on the grid of a board of that size.
local function Open(template, board, count)
    local rows = math.ceil(count / kColumns)
    local start = os.clock()
    for i = #rects + 1, count do
        local cell = LuaRGUI.GameObjectInstantiate(template, board)
        PlaceHome(i, rows)
        rects[i] = cell:GetComponent(typeof(OrvelEngine.RectTransform))
        rects[i].anchoredPosition = Vector2.New(homeX[i], homeY[i])
    end
    WaitFrames()
    return (os.clock() - start) * 1000
end

local function TimeFrames(name, change)
    local times = {}
    phase = name
    for frame = 1, kPhaseFrames do
        local start = os.clock()
        change(frame)
        WaitFrames()
        times[frame] = os.clock() - start
    end
    table.sort(times)
    return times[kPhaseFrames / 2] * 1000
end

local function Move(frame)
    local offset = 2 * math.sin(frame / 5)
    for i = 1, #rects do rects[i].anchoredPosition = Vector2.New(homeX[i] + offset, homeY[i]) end
end

local function Retext(frame)
    for i = 1, kCellCount do labels[i].text = tostring(1000 + (i * 7 + frame * 13) % 9000) end
end

local function TimeCalls()
    local rect, size = rects[1], rects[1].sizeDelta
    phase = "call"
    local start = os.clock()
    for _ = 1, kCallCount do rect:SetSizeDelta(size) end
    return (os.clock() - start) * 1e9 / kCallCount
end

local function Play()
    if os.getenv("BOARD_DEBUG_WINDOW") then LuaCall.SetIsOpenDebug(true) end
    local layer = OrvelEngine.GameObject.Find("GameRoot/UILayer").transform
    layer:Find("LoadingView").gameObject:SetActive(false)
    local board = Create("board.prefab", layer).transform

    -- The first cell stays until its sprites and font have arrived and been drawn, and then serves as the template.
    local template = Create("cell.prefab", board)
    local icon = template.transform:Find("Icon"):GetComponent(typeof(OrvelEngine.UI.Image))
    while not icon.sprite do WaitFrames() end
    WaitFrames(kSettleFrames)
    -- skiff-bench sets this while the loader is still at work, when it counts allocations: on a busy machine the later
    -- bundles may still be arriving, and a phase is timed and counted on a board at rest.
    while isLoaderBusy do WaitFrames() end
    -- The timed frames follow each other without a sleep, as they do in skiff-bench's uncapped client. A frame that
    -- starts after the sleep of a paced one finds its caches cold and its core handed to others: on a shared machine
    -- that swings a phase's median by half or more from one play to the next.
    OrvelEngine.Application.targetFrameRate = kUnpacedFrameRate

    if kGrowth then
        for size in kGrowth:gmatch("%d+") do
            local count = tonumber(size)
            template:SetActive(true)
            Open(template, board, count)
            template:SetActive(false)
            -- The cells from before move to the grid of the larger board.
            for i = 1, count do
                PlaceHome(i, math.ceil(count / kColumns))
                rects[i].anchoredPosition = Vector2.New(homeX[i], homeY[i])
            end
            -- As long as the idle phase that comes before the move in a play of one size.
            WaitFrames(kPhaseFrames)
            Report("move_ms_" .. size, TimeFrames("move", Move))
        end
        return
    end

    local open = Open(template, board, kCellCount)
    template:SetActive(false)
    for i = 1, kCellCount do
        labels[i] = rects[i].transform:Find("Label"):GetComponent(typeof(OrvelEngine.UI.Text))
    end
    Report("open_ms", open)
    Report("idle_ms", TimeFrames("idle", function() end))
    Report("move_ms", TimeFrames("move", Move))
    Report("retext_ms", TimeFrames("retext", Retext))
    Report("call_ns", TimeCalls())
end

StartRoutine(function()
    local isDone, failure = xpcall(Play, debug.traceback)
    if not isDone then print_error(failure) end
    OrvelEngine.Application.Quit(isDone and 0 or 1)
end)
