-- The lobby: the harbour, the player's card, the joystick, the chat, and at most one panel.
local Chart = require "views/chart"
local Chat = require "views/chat"
local CutScene = require "views/cutscene"
local Fireworks = require "fireworks"
local Harbour = require "harbour"
local Language = require "lib/language"
local Layout = require "lib/layout"
local Options = require "options"
local Physics = require "views/physics"
local Reeds = require "reeds"
local Server = require "lib/server"
local View = require "lib/view"
local UI = OrvelEngine.UI

local Lobby = View.Define("uis/view/lobby", "lobby.prefab")

-- Each has a tab of its name.
local PANELS = {news = require "views/news", bag = require "views/bag", settings = require "views/settings"}
local PANEL_NAMES = {
    news = Language.Pick("公告", "news"),
    bag = Language.Pick("背包", "bag"),
    settings = Language.Pick("设置", "settings"),
}
local STICK_RADIUS = 90
local BOXES_WIDTH = 200

-- In units of the templates. On a portrait screen the tabs go below the player's card, and the panels below the tabs.
local PANEL_WIDTH, CARD_HEIGHT, TABS_HEIGHT, CHAT_HEIGHT, STICK_SIDE = 728, 136, 96, 480, 260
local TABS_TOP = Layout.MARGIN + CARD_HEIGHT + Layout.GAP

-- The scene around the harbour, and the one that a sail leads to.
local HOME_SCENE, AWAY_SCENE = "harbour_main", "isle_main"
-- Each scene's music, and the caption of the voyage that leads there.
local MUSIC = {[HOME_SCENE] = "audio/lobby", [AWAY_SCENE] = "audio/isle"}
local VOYAGE_CAPTIONS = {
    [HOME_SCENE] = Language.Pick("返回港湾", "Back to the harbour"),
    [AWAY_SCENE] = Language.Pick("驶向小岛", "Sailing to the isle"),
}

-- The harbour opens behind its cut-scene, in which the deckhand bows, and the lobby as the cut-scene ends. `done` is
-- told true once the harbour is there, for the cut-scene to be seen, and false if it or the lobby could not be had.
function Lobby.Enter(done)
    Server.onChangeScene = Lobby.Voyage
    Lobby.EnterScene(HOME_SCENE)
    Harbour:Open(function(isOpen)
        if done then done(isOpen) end
        if not isOpen then return end
        CutScene.intro:Play(function()
            Lobby:Open(function(isLobbyOpen)
                if not isLobbyOpen and done then done(false) end
            end)
        end, nil, {Deckhand = Harbour.objects.deckhand})
    end)
end

function Lobby.Leave()
    Server.onChangeScene, Lobby.sceneName = nil, nil
    CutScene.intro:Stop()
    CutScene.voyage:Stop()
    Lobby:Close()
    Harbour:Close()
    Reeds.Show(false)
end

-- The share of each distance class within which a scene's props and lanterns show, so that they come and go as the
-- skiff sails the basin.
local CULLING_FACTOR = 0.3

-- Loads the scene, moors the skiff and its camera where the scene says, and has the scene follow the skiff.
function Lobby.EnterScene(name)
    RSceneLoads.LoadScene(name, function(isEntered)
        Lobby.sceneName = isEntered and name or Lobby.sceneName
        if not isEntered then return end
        Reeds.Show(name == HOME_SCENE)
        if Lobby.root then Lobby:PlayMusic(MUSIC[name]) end
        RSceneEngine.SetCullingDistanceFactor(CULLING_FACTOR)
        -- The lobby may have been left meanwhile, and the skiff with it.
        if not Harbour.root then return end
        Harbour:Moor(RSceneEngine.GetLinkTransform("skiff_mooring"))
        RSceneEngine.SetFocusTransform(Harbour.follow.Target or Harbour.skiff)
    end)
end

-- The server's order to sail: the other scene loads behind the voyage's cut-scene.
function Lobby.Voyage(name)
    CutScene.voyage:Play(nil, VOYAGE_CAPTIONS[name])
    Lobby.EnterScene(name)
end

-- Asks the server to sail to the other scene; its answer changes the scene.
function Lobby.Sail()
    -- The badge's sail bounces once, then goes back to its pulse.
    if Lobby.root then Lobby:Get("badge", OrvelEngine.Animator):SetTrigger("bounce") end
    Server.Sail(Lobby.sceneName == AWAY_SCENE and HOME_SCENE or AWAY_SCENE)
end

function Lobby:OnOpen()
    WebGLWebAudio.SetVolume(Options.Get("sound") / 100, false)
    WebGLWebAudio.SetVolume(Options.Get("music") / 100, true)
    self:PlayMusic(MUSIC[Lobby.sceneName or HOME_SCENE])
    -- The sea washes against the quay for as long as the lobby shows.
    self.sea = WebGLWebAudio.PlayAudioClip("audio/sea", true, nil)
    self:Get("name", UI.Text).text = Server.playerName
    self:Get("status", UI.Text).text =
        Language.Pick("%d 人在线 · %s", "%d online · %s"):format(Server.playerCount, Server.transport)

    local stick = self:Get("stick", UIJoystick)
    stick:AddDragUpdateListener(function(x, y) Harbour:Steer(x / STICK_RADIUS, y / STICK_RADIUS) end)
    stick:AddIsTouchedListener(function(isTouched) Harbour:HoldStick(isTouched) end)

    for name, panel in pairs(PANELS) do
        self:Get(name, UI.Toggle):AddValueChangedListener(function(isOn)
            if isOn then
                Chart:Close()
                return self:OpenPanel(name)
            end
            panel:Close()
            if self.failedPanel == name then self:ShowFailure(nil) end
            self:ShowChat()
        end)
    end
    self:OnClick("retry", function() self:OpenPanel(self.failedPanel) end)
    self:OnClick("sail", Lobby.Sail)
    -- The in-game inspector: its closed window waits at the left edge until it is opened.
    self:OnClick("debug", function() LuaCall.SetIsOpenDebug(true) end)
    self:OnClick("fireworks", function() Fireworks.Launch() end)
    -- The harbour's chart, with the way along the quay, in the place of the panel, until it is asked for again or a
    -- tab is chosen.
    self:OnClick("chart", function()
        if Chart.id then return Chart:Close() end
        for name in pairs(PANELS) do self:Get(name, UI.Toggle).isOn = false end
        Chart:Open(function(isOpen) if isOpen then self:ArrangePanel(Chart.root) end end)
    end)
    -- The boxes that fall and jump stand over whatever panel is open, until they are asked for again.
    self:OnClick("boxes", function()
        if Physics.id then return Physics:Close() end
        Physics:Open(function(isOpen) if isOpen then self:ArrangePanel(Physics.root) end end)
    end)

    function Chat.onLink(name) self:ShowPanel(name) end
    Chat.onSail = Lobby.Sail
    Chat:Open(function(isOpen)
        if isOpen then self:Arrange() end
    end)
    self:Arrange()
    -- A portrait screen has no room for a panel beside the chat, so it starts with the harbour.
    if not self.isPortrait then self:ShowPanel("news") end
end

function Lobby:OnUpdate()
    if Layout.IsPortrait() ~= self.isPortrait then self:Arrange() end
end

function Lobby:OnClose()
    WebGLWebAudio.StopAudioClip(self.sea)
    WebGLWebAudio.StopBgm()
    self.sea, self.music = nil, nil
    Chat:Close()
    Chart:Close()
    Physics:Close()
    for _, panel in pairs(PANELS) do panel:Close() end
end

-- Another piece starts from its beginning; the same one plays on.
function Lobby:PlayMusic(path)
    if self.music == path then return end
    self.music = path
    WebGLWebAudio.PlayBgm(path)
end

function Lobby:ShowPanel(name)
    self:Get(name, UI.Toggle).isOn = true
end

-- A panel's scripts are here already, but its template and pictures are downloaded when it is first opened.
function Lobby:OpenPanel(name)
    self:ShowFailure(nil)
    local panel = PANELS[name]
    panel:Open(function(isOpen)
        if isOpen then self:ArrangePanel(panel.root) else self:ShowFailure(name) end
    end)
    self:ShowChat()
end

-- In the place of the panel that did not download, until it is tried again or another is chosen.
function Lobby:ShowFailure(name)
    self.failedPanel = name
    self.objects.notice:SetActive(name ~= nil)
    if not name then return end
    self:Get("noticeText", UI.Text).text = Language.Pick("%s没有下载下来。请检查网络，然后重试。",
        "The %s did not download. Check the connection, then try again."):format(PANEL_NAMES[name])
end

-- The panels, the tabs and the chat are as wide as each other on a portrait screen.
local function GetPortraitScale()
    local width = Layout.GetCanvasSize()
    return math.min(1, (width - 2 * Layout.MARGIN) / PANEL_WIDTH)
end

function Lobby:Arrange()
    self.isPortrait = Layout.IsPortrait()
    local scale = GetPortraitScale()
    local find = function(path) return self.root.transform:Find(path) end
    local player, tabs, stick = find("Player"), find("Tabs"), self.objects.stick.transform
    local boxes, debug, sail = self.objects.boxes.transform, self.objects.debug.transform, self.objects.sail.transform
    local chart = self.objects.chart.transform
    if self.isPortrait then
        local width = Layout.GetCanvasSize()
        Layout.PlaceAt(player, {x = Layout.MARGIN, y = Layout.MARGIN, width = PANEL_WIDTH * scale})
        Layout.PlaceAt(tabs, {x = Layout.MARGIN, y = TABS_TOP, scale = scale})
        Layout.PlaceAt(stick, {
            x = (width - STICK_SIDE) / 2, y = Layout.MARGIN + CHAT_HEIGHT * scale + Layout.GAP, fromBottom = true,
        })
        Layout.PlaceAt(boxes, {
            x = width - Layout.MARGIN - BOXES_WIDTH, y = Layout.MARGIN + CHAT_HEIGHT * scale + Layout.GAP,
            fromBottom = true,
        })
        Layout.PlaceAt(debug, {
            x = width - Layout.MARGIN - BOXES_WIDTH, y = Layout.MARGIN + (CHAT_HEIGHT + 120) * scale + Layout.GAP,
            fromBottom = true,
        })
        Layout.PlaceAt(sail, {
            x = width - Layout.MARGIN - BOXES_WIDTH, y = Layout.MARGIN + (CHAT_HEIGHT + 216) * scale + Layout.GAP,
            fromBottom = true,
        })
        Layout.PlaceAt(chart, {
            x = width - Layout.MARGIN - BOXES_WIDTH, y = Layout.MARGIN + (CHAT_HEIGHT + 336) * scale + Layout.GAP,
            fromBottom = true,
        })
    else
        for _, part in ipairs({player, tabs, stick, boxes, debug, sail, chart}) do Layout.Restore(part) end
    end
    self:ArrangePanel(self.root, "Notice")
    for _, panel in pairs(PANELS) do self:ArrangePanel(panel.root) end
    self:ArrangePanel(Physics.root)
    self:ArrangePanel(Chart.root)
    if Chat.root then
        local chat = Chat.root.transform:Find("Panel")
        if self.isPortrait then
            Layout.PlaceAt(chat, {x = Layout.MARGIN, y = Layout.MARGIN, scale = scale, fromBottom = true})
        else
            Layout.Restore(chat)
        end
    end
    self:ShowChat()
end

-- Below the tabs, down to the bottom margin at most.
function Lobby:ArrangePanel(root, name)
    if not root then return end
    local panel = root.transform:Find(name or "Panel")
    if not self.isPortrait then return Layout.Restore(panel) end
    local scale = GetPortraitScale()
    local top = TABS_TOP + TABS_HEIGHT * scale + Layout.GAP
    local _, height = Layout.GetCanvasSize()
    Layout.PlaceAt(panel, {x = Layout.MARGIN, y = top, scale = scale, height = height - top - Layout.MARGIN})
end

-- On a portrait screen a panel covers the chat and the joystick, which show again when its tab is switched off.
function Lobby:ShowChat()
    local isCovered = false
    if self.isPortrait then
        for name in pairs(PANELS) do isCovered = isCovered or self:Get(name, UI.Toggle).isOn end
    end
    self.objects.stick:SetActive(not isCovered)
    if Chat.root then Chat.root:SetActive(not isCovered) end
end

return Lobby
