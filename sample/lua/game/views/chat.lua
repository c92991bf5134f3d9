-- The chat. A line shows only when the server sends it back; "[smile]" is an emoji, and "#bag" a link to that panel.
local Language = require "lib/language"
local Server = require "lib/server"
local View = require "lib/view"
local UI = OrvelEngine.UI

-- Its hook is `onLink(panelName)`.
local Chat = View.Define("uis/view/lobby", "chat.prefab")

local MAX_LINES = 30
local EMOJI = {"smile", "heart", "boat"}
local LINKS = {
    {panel = "bag", caption = Language.Pick("背包", "bag")},
    {panel = "news", caption = Language.Pick("公告", "news")},
    {panel = "settings", caption = Language.Pick("设置", "settings")},
}

-- What players write must not be taken for markup.
local function Escape(text)
    return (text:gsub("<", "‹"):gsub(">", "›"))
end

local function MarkUp(speaker, line)
    line = Escape(line)
    for index, link in ipairs(LINKS) do
        local markup = "<color=#4fd1c5><button><%d><line>%s</line></button></color>"
        line = line:gsub("#" .. link.panel, markup:format(index, link.caption))
    end
    return ("<color=#ffc861>%s</color>  %s"):format(Escape(speaker), line)
end

function Chat:OnOpen()
    self.lines = {}
    self.input = self:Get("input", UI.InputField)
    self.input.onEndEdit:AddListener(function()
        local Input, KeyCode = OrvelEngine.Input, OrvelEngine.KeyCode
        if not (Input.GetKeyDown(KeyCode.Return) or Input.GetKeyDown(KeyCode.KeypadEnter)) then return end
        self:Send()
        -- Enter ends the edit, but a chat goes on with the next line.
        Scheduler.Delay(function() self:Refocus() end)
    end)
    self:OnClick("send", function() self:Send() end)
    for _, name in ipairs(EMOJI) do
        self:OnClick(name, function() self.input.text = self.input.text .. "[" .. name .. "]" end)
    end

    function Server.onChat(speaker, line) self:AddLine(speaker, line) end
    local host = Language.Pick("港务长", "Harbourmaster")
    self:AddLine(host, Language.Pick("欢迎来到月湾 [smile]", "Welcome to Moon Bay [smile]"))
    self:AddLine(host, Language.Pick("补给已放进你的 #bag", "Supplies are in your #bag"))
end

function Chat:OnClose()
    Server.onChat = nil
end

-- "/sail" is no line for the others: it sets sail for the other scene, through `Chat.onSail`.
function Chat:Send()
    if self.input.text == "/sail" and Chat.onSail then
        Chat.onSail()
    elseif self.input.text:find("%S") then
        Server.Say(self.input.text)
    end
    self.input.text = ""
end

function Chat:Refocus()
    if not self.root then return end
    local EventSystem = OrvelEngine.EventSystems.EventSystem
    EventSystem.selected = nil
    EventSystem.selected = self.input.gameObject
end

function Chat:NewLine()
    local object = LuaRGUI.GameObjectInstantiate(self.objects.line, self.objects.lines.transform)
    object:SetActive(true)
    return object:GetComponent(typeof(EmojiTextSpace.EmojiText))
end

function Chat:AddLine(speaker, line)
    local text = #self.lines < MAX_LINES and self:NewLine() or table.remove(self.lines, 1)
    table.insert(self.lines, text)
    text.transform:SetAsLastSibling()
    text.text = MarkUp(speaker, line)
    for index, link in ipairs(LINKS) do
        text:AddClickListener(function() self.onLink(link.panel) end, index)
    end
    self:ShowNewest()
end

-- A line's height is known once the frame's layout has run, so the log scrolls down again in the next frame.
function Chat:ShowNewest()
    self:Get("log", UI.ScrollRect).verticalNormalizedPosition = 0
    Scheduler.Delay(function()
        if self.root then self:Get("log", UI.ScrollRect).verticalNormalizedPosition = 0 end
    end)
end

return Chat
