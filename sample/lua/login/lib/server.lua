-- The connection to the game server. A message is a 16-bit id, two unused bytes and a text.
local cjson = require "cjson"

local LOGIN, WELCOME, SAY, CHAT, SAIL = 1, 2, 3, 4, 5
-- The server's order to change the scene, with the scene's id as an int32 at body offset 4.
local CHANGE_SCENE = 1100
local HEADER = "<HH"

-- The scenes by the ids that the server knows them by. The scene engine asks through this global.
local SCENES = {[1001] = "harbour_main", [1002] = "isle_main"}
function RsceneEngine_GetSceneName(id)
    return SCENES[id]
end

-- Its hooks are `onWelcome()`, `onChat(speaker, line)`, `onChangeScene(sceneName)` and `onLost(wasWelcomed)`.
local Server = {}

local client
-- The launch reply names the game server. The client gives it out once, so it is read as this module loads.
local address = cjson.decode(GameRoot.GetQueryContent()).param_list

local function Send(id, text)
    if client then client:SendMsg(struct.pack(HEADER, id, 0) .. text) end
end

local function Receive(body)
    if #body < struct.size(HEADER) then return end
    local id, _, start = struct.unpack(HEADER, body)
    local text = body:sub(start)
    if id == WELCOME then
        Server.isWelcomed, Server.playerCount = true, tonumber(text) or 1
        Server.onWelcome()
    elseif id == CHAT and Server.onChat then
        local speaker, line = text:match("^([^\n]*)\n(.*)$")
        if speaker then Server.onChat(speaker, line) end
    elseif id == CHANGE_SCENE and #body >= 8 and Server.onChangeScene then
        local b1, b2, b3, b4 = body:byte(5, 8)
        local name = SCENES[b1 + b2 * 256 + b3 * 65536 + b4 * 16777216]
        if name then Server.onChangeScene(name) end
    end
end

function Server.Disconnect()
    local old = client
    if not old then return end
    client, Server.isWelcomed = nil, false
    old:Disconnect()
    old:Clear()
end

function Server.LogIn(playerName, useWebSocket)
    Server.Disconnect()
    Server.playerName, Server.transport = playerName, useWebSocket and "WebSocket" or "TCP"
    WebGLSocketNetClient.UseApplicationWebSocket = useWebSocket
    local connection = WebGLSocketNetClient.CreateNetClient()
    client = connection

    -- One failure may be reported more than once.
    local function OnLost()
        if client ~= connection then return end
        local wasWelcomed = Server.isWelcomed
        Server.Disconnect()
        Server.onLost(wasWelcomed)
    end
    WebGLSocketNetClient.ListenMessage(connection, Receive)
    WebGLSocketNetClient.ListenDisconnect(connection, OnLost)

    connection:Connect(address.game_host, tonumber(address.game_port), false, function(isUp)
        if not isUp then return OnLost() end
        connection:StartReceive()
        Send(LOGIN, playerName)
    end)
end

function Server.Say(line)
    Send(SAY, line)
end

-- The server answers with the order to change to that scene.
function Server.Sail(sceneName)
    for id, name in pairs(SCENES) do
        if name == sceneName then Send(SAIL, tostring(id)) end
    end
end

return Server
