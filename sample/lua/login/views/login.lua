local Language = require "lib/language"
local Layout = require "lib/layout"
local Server = require "lib/server"
local View = require "lib/view"
local UI = OrvelEngine.UI

local Login = View.Define("uis/view/login", "login.prefab")

local WEB_SOCKET_OPTION = 1
local CARD_WIDTH = 720

function Login:OnOpen()
    self:Get("name", UI.InputField).text = WebGLPlayerPrefs.GetString("name", "")
    self:Get("transport", UI.Dropdown).value = WebGLPlayerPrefs.GetInt("transport", 0)
    self:Get("version", UI.Text).text = Language.Pick("资源版本 ", "Assets ") .. GameRoot.GetAssetVersion():sub(1, 8)
    self:OnClick("start", function() self:Submit() end)
    self:Get("languageName", UI.Text).text = Language.Pick("English", "中文")
    self:OnClick("language", function() Language.SwitchTo(Language.Pick(Language.ENGLISH, Language.CHINESE)) end)
    self:OnClick("gull", function() self:Flap() end)
    self:Arrange()
end

function Login:OnUpdate()
    if Layout.IsPortrait() ~= self.isPortrait then self:Arrange() end
end

-- On a portrait screen the card is in the middle, narrowed to leave a margin.
function Login:Arrange()
    self.isPortrait = Layout.IsPortrait()
    local card = self.root.transform:Find("Card")
    if not self.isPortrait then return Layout.Restore(card) end
    local width = Layout.GetCanvasSize()
    Layout.Centre(card, math.min(1, (width - 2 * Layout.GAP) / CARD_WIDTH))
end

-- A tapped gull beats its wings once, then glides on; the mix table of its skeleton blends the two.
function Login:Flap()
    local state = self:Get("gull", Skeletal.UI.SkeletonGraphic).AnimationState
    if not state then return end
    state:SetAnimation(0, "flap", false)
    state:AddAnimation(0, "glide", true, 0)
end

function Login:Submit()
    local name = self:Get("name", UI.InputField).text:match("^%s*(.-)%s*$")
    if name == "" then return self:ShowComplaint(Language.Pick("请先输入名字", "Enter a name first.")) end
    local transport = self:Get("transport", UI.Dropdown).value
    WebGLPlayerPrefs.SetString("name", name)
    WebGLPlayerPrefs.SetInt("transport", transport)
    self:ShowComplaint()
    Server.LogIn(name, transport == WEB_SOCKET_OPTION)
end

function Login:ShowComplaint(text)
    self:Get("complaint", UI.Text).text = text or ""
end

return Login
