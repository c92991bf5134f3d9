-- The lobby: the harbour, the player's card, the joystick, the chat, and at most one panel.
local Chat = require "views/chat"
local Harbour = require "harbour"
local Language = require "lib/language"
local Server = require "lib/server"
local View = require "lib/view"
local UI = OrvelEngine.UI

local Lobby = View.Define("uis/view/lobby", "lobby.prefab")

-- Each has a tab of its name.
local PANELS = {news = require "views/news", bag = require "views/bag", settings = require "views/settings"}
local STICK_RADIUS = 90

function Lobby.Enter(done)
    Harbour:Open(function(isOpen)
        if isOpen then Lobby:Open(done) elseif done then done(false) end
    end)
end

function Lobby.Leave()
    Lobby:Close()
    Harbour:Close()
end

function Lobby:OnOpen()
    self:Get("name", UI.Text).text = Server.playerName
    self:Get("status", UI.Text).text =
        Language.Pick("%d 人在线 · %s", "%d online · %s"):format(Server.playerCount, Server.transport)

    local stick = self:Get("stick", UIJoystick)
    stick:AddDragUpdateListener(function(x, y) Harbour:Steer(x / STICK_RADIUS, y / STICK_RADIUS) end)
    stick:AddIsTouchedListener(function() Harbour:Steer(0, 0) end)

    for name, panel in pairs(PANELS) do
        self:Get(name, UI.Toggle):AddValueChangedListener(function(isOn)
            if isOn then panel:Open() else panel:Close() end
        end)
    end
    self:ShowPanel("news")

    function Chat.onLink(name) self:ShowPanel(name) end
    Chat:Open()
end

function Lobby:OnClose()
    Chat:Close()
    for _, panel in pairs(PANELS) do panel:Close() end
end

function Lobby:ShowPanel(name)
    self:Get(name, UI.Toggle).isOn = true
end

return Lobby
