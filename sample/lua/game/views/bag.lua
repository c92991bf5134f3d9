-- Ten thousand items, shown by the few cells that fit in the list.
local KINDS = require "items"
local Language = require "lib/language"
local View = require "lib/view"
local UI = OrvelEngine.UI

local Bag = View.Define("uis/view/bag", "bag.prefab")

local ITEM_COUNT = 10000
-- How the skiff stands at first, and how fast it turns on its stand, in degrees and degrees a second.
local FIRST_HEADING, TURN_SPEED = 70, 20
local GRADES = {
    {name = Language.Pick("普通", "Common"), color = Color.New(0.56, 0.65, 0.77, 1)},
    {name = Language.Pick("精良", "Fine"), color = Color.New(0.31, 0.82, 0.77, 1)},
    {name = Language.Pick("传说", "Legendary"), color = Color.New(1, 0.78, 0.38, 1)},
}

-- There is no inventory on the server, so an item is made up from its place in the list.
local function GetItem(index)
    local roll = (index * 7919 + 53) % 101
    return KINDS[index % #KINDS + 1], GRADES[roll < 55 and 1 or roll < 85 and 2 or 3], roll % 40 + 1
end

local function ShowItem(cell, index)
    local kind, grade, amount = GetItem(index)
    View.Find(cell, "Slot/Icon", ImageAttach):LoadSprite("uis/items_atlas", kind.icon, nil)
    View.Find(cell, "Name", UI.Text).text = Language.Pick(kind.chinese, kind.english)
    View.Find(cell, "Amount", UI.Text).text = "× " .. amount
    local detail = View.Find(cell, "Detail", UI.Text)
    detail.text = ("%s · #%d"):format(grade.name, index + 1)
    detail.color = grade.color
end

function Bag:OnOpen()
    self:Get("count", UI.Text).text = Language.Pick("%d 件物品", "%d items"):format(ITEM_COUNT)
    local cells = self:Get("list", ListViewSimpleDelegate)
    cells.NumberOfCellsDel = function() return ITEM_COUNT end
    cells.CellRefreshDel = ShowItem
    self:Get("list", Scrolling.Recycling.Scroller):ReloadData(0)
    -- The deck only takes the shadow: on the terrain layer of models it casts none, and keeps its own material. The
    -- model takes its objects over again, now that they have their materials, to put them in its queue and clip.
    self.objects.deck.layer = GameLayers.UI3DTerrain
    local showcase = self:Get("showcase", UI3DModel)
    showcase:SetIsSupportClip(true)
    showcase:OnAddGameobject(self.objects.showcase)
    -- The shadow rides on the skiff.
    self:Get("shade", ShadowProjector):SetTarget(self.objects.skiff.transform)
    self.heading = FIRST_HEADING
end

function Bag:OnUpdate(seconds)
    self.heading = (self.heading + TURN_SPEED * seconds) % 360
    self.objects.skiff.transform.localEulerAngles = Vector3.New(0, self.heading, 0)
end

return Bag
