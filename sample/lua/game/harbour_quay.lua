-- The harbour's quay as its scene's walk grid sees it: 24 by 12 cells over the quay's 30 by 12 units, the houses
-- blocked. Paths go from cell to cell around them, and end exactly where they were asked to.
local Quay = {}

local SCENE_ID = 1001
local COLUMNS, ROWS = 24, 12
-- The four houses take 3 by 3 cells each.
local WALKABLE_CELLS = COLUMNS * ROWS - 4 * 9
-- The corner of cell (0, 0) in the world, and a cell's size: the front row lies along the quay's edge.
local LEFT, FRONT = -15, -3
local CELL_WIDTH, CELL_DEPTH = 30 / COLUMNS, 12 / ROWS
-- How many cells around a blocked one to look for a free one.
local NEAREST_RANGE = 4

local function CellOf(point)
    return math.floor((point.x - LEFT) / CELL_WIDTH), math.floor((point.z - FRONT) / CELL_DEPTH)
end

local function CentreOf(x, y, height)
    return Vector3.New(LEFT + (x + 0.5) * CELL_WIDTH, height, FRONT + (y + 0.5) * CELL_DEPTH)
end

local function IsInside(x, y)
    return x >= 0 and y >= 0 and x < COLUMNS and y < ROWS
end

-- The scene's grid, read once; nil where the scene has none.
local function Finder()
    if Quay.finder == nil then
        local finder = GridFindWay.New(COLUMNS, ROWS, WALKABLE_CELLS)
        finder:LoadData(SCENE_ID, COLUMNS, ROWS, "", WALKABLE_CELLS)
        Quay.finder = finder.Width == COLUMNS and finder or false
    end
    return Quay.finder or nil
end

-- The corners of a walk from one point of the world to another, the start left out, as points to walk to in turn; nil
-- when the goal is off the quay or cannot be reached.
function Quay.FindPath(from, to)
    local finder = Finder()
    local endX, endY = CellOf(to)
    if not finder or not IsInside(endX, endY) then return nil end
    local goal = to
    if finder:IsBlock(endX, endY) then
        endX, endY = finder:FindNearestValidPoint(endX, endY, NEAREST_RANGE)
        goal = CentreOf(endX, endY, to.y)
    end
    local startX, startY = CellOf(from)
    if not IsInside(startX, startY) or finder:IsBlock(startX, startY) then
        startX, startY = finder:FindNearestValidPoint(startX, startY, NEAREST_RANGE)
    end
    if not finder:FindWay(startX, startY, endX, endY) then return nil end
    finder:GenerateInflexPoints(0)
    local points = {}
    -- The first corner is the start's own cell, and the last the goal's, which the goal itself stands for.
    for index = 1, finder:GetPathLenth() - 2 do
        local x, y = finder:GetPathPoint(index)
        points[#points + 1] = CentreOf(x, y, to.y)
    end
    points[#points + 1] = goal
    return points
end

return Quay
