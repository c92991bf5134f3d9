-- The harbour's chart: the quay's walk grid, one texel a cell, with the way that the path finder takes along the
-- houses' row from its west end to its east end, round the houses.
local Language = require "lib/language"
local View = require "lib/view"
local UI, Pick = OrvelEngine.UI, Language.Pick

local Chart = View.Define("uis/view/chart", "chart.prefab")

-- The harbour's walk grid in the scene table, as the game's scene settings give it: its id, its size, and how many of
-- its cells are not walled off (the four houses of the quay take 36).
local HARBOUR = {id = 1001, width = 24, height = 12, valued = 24 * 12 - 36}
local OPEN, BLOCKED, WAY, START, GOAL = {0xd9, 0xc7, 0xa0}, {0x0a, 0x12, 0x26}, {0xff, 0xc8, 0x61},
    {0x4f, 0xd1, 0xc5}, {0xf2, 0x70, 0x8a}

-- The row with the most walled-off cells, where the houses stand: the way along it has to go round them.
local function BusiestRow(finder)
    local busiest, most = 0, -1
    for y = 0, finder.Height - 1 do
        local count = 0
        for x = 0, finder.Width - 1 do
            if finder:IsBlock(x, y) then count = count + 1 end
        end
        if count > most then busiest, most = y, count end
    end
    return busiest
end

-- The first open cell of a row, looking in from one side.
local function OpenEnd(finder, row, from, to, step)
    for x = from, to, step do
        if not finder:IsBlock(x, row) then return x end
    end
end

-- Every cell on the straight runs between the turning points.
local function MarkRuns(cells, points)
    for index = 2, #points do
        local a, b = points[index - 1], points[index]
        local steps = math.max(math.abs(b.x - a.x), math.abs(b.y - a.y))
        for step = 0, steps do
            local t = steps == 0 and 0 or step / steps
            local x = math.floor(a.x + (b.x - a.x) * t + 0.5)
            local y = math.floor(a.y + (b.y - a.y) * t + 0.5)
            cells[y * 65536 + x] = WAY
        end
    end
end

-- Finds the way, and keeps its turning points in `self.points` for whoever reads the chart.
function Chart:FindRoute(finder)
    local width, height = finder.Width, finder.Height
    local row = BusiestRow(finder)
    local startX, goalX = OpenEnd(finder, row, 0, width - 1, 1), OpenEnd(finder, row, width - 1, 0, -1)
    self.points = {}
    if not startX or not finder:FindWay(startX, row, goalX, row) then return end
    finder:GenerateInflexPoints(0)
    for index = 0, finder:GetPathLenth() - 1 do
        local x, y = finder:GetPathPoint(index)
        self.points[#self.points + 1] = {x = x, y = y}
    end
end

function Chart:Draw(finder)
    local width, height = finder.Width, finder.Height
    local cells = {}
    MarkRuns(cells, self.points)
    local first, last = self.points[1], self.points[#self.points]
    if first then cells[first.y * 65536 + first.x], cells[last.y * 65536 + last.x] = START, GOAL end
    local bytes = {}
    for y = 0, height - 1 do
        for x = 0, width - 1 do
            local color = cells[y * 65536 + x] or (finder:IsBlock(x, y) and BLOCKED or OPEN)
            bytes[#bytes + 1] = string.char(color[1], color[2], color[3], 255)
        end
    end
    local texture = OrvelEngine.Texture2D.New(width, height, OrvelEngine.TextureFormat.RGBA32, false)
    texture.filterMode = OrvelEngine.FilterMode.Point
    texture:LoadRawTextureData(table.concat(bytes))
    texture:Apply()
    self.texture = texture
    self:Get("grid", UI.RawImage):SetHostTexture(texture)
end

function Chart:OnOpen()
    local finder = GridFindWay.New()
    finder:LoadData(HARBOUR.id, HARBOUR.width, HARBOUR.height, "", HARBOUR.valued)
    self:FindRoute(finder)
    self:Draw(finder)
    self:Get("route", UI.Text).text = #self.points > 0
        and Pick("航线：%d 个转折点", "Route: %d turning points"):format(#self.points)
        or Pick("没有找到航线", "No route found")
end

return Chart
