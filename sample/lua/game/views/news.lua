-- Announcements, a page each.
local Language = require "lib/language"
local View = require "lib/view"
local UI, Pick = OrvelEngine.UI, Language.Pick

local News = View.Define("uis/view/news", "news.prefab")

local PAGES = {
    {
        picture = "lighthouse",
        isNew = true,
        title = Pick("灯塔重新点亮", "The lighthouse is lit"),
        body = Pick("沉寂多年的北角灯塔今夜重新亮起。沿着光束航行，就能找到通往外海的水道。",
                    "After years of darkness, North Point shines again. Follow its beam to the open sea."),
    },
    {
        picture = "regatta",
        title = Pick("夏季帆船赛", "The summer regatta"),
        body = Pick("三座浮标，一阵好风。最先绕过全部浮标的船长将赢得黄铜罗盘。",
                    "Three buoys and a fair wind. The first captain to round them all wins the brass compass."),
    },
    {
        picture = "lanterns",
        title = Pick("千灯之夜", "Night of lanterns"),
        body = Pick("满月升起时，到月湾放一盏灯，为远航的朋友照亮归途。",
                    "When the moon is full, send up a lantern from Moon Bay to light a friend's way home."),
    },
}
local CURRENT_DOT, OTHER_DOT = Color.New(1, 0.78, 0.38, 1), Color.New(1, 1, 1, 0.2)
local NEW_LABEL = Pick("新", "New")
-- The panel fades in over this many seconds, the sparkle of the newest page with it.
local FADE_SECONDS = 0.4

local function ShowPage(index, cell)
    local page = PAGES[index + 1]
    View.Find(cell, "Picture", ImageAttach):LoadSprite("uis/news_atlas", page.picture, nil)
    View.Find(cell, "Title", UI.Text).text = page.title
    View.Find(cell, "Body", UI.Text).text = page.body
    -- Cells are reused as the pages slide, so each says again whether it is the newest.
    cell.transform:Find("Sparkle").gameObject:SetActive(page.isNew == true)
end

function News:OnOpen()
    local cells = self:Get("pages", PageViewSimpleDelegate)
    cells.NumberOfCellsDel = function() return #PAGES end
    cells.CellRefreshDel = ShowPage
    self.pages, self.current = self:Get("pages", PageView), nil
    self.pages:Reload()
    self.pages:JumpToIndex(0)
    self:Get("panel", OrvelEngine.CanvasGroup):DoAlpha(0, 1, FADE_SECONDS)
    self:Get("ribbonLabel", UI.Text).text = NEW_LABEL
end

function News:OnUpdate()
    local current = self.pages.ActiveCellsMiddleIndex + 1
    if current == self.current then return end
    self.current = current
    self.objects.ribbon:SetActive(PAGES[current] ~= nil and PAGES[current].isNew == true)
    for page = 1, #PAGES do
        self:Get("dot" .. page, UI.Image).color = page == current and CURRENT_DOT or OTHER_DOT
    end
end

return News
