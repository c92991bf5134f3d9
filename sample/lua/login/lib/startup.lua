-- The entry script, and the way from screen to screen. Only the login bundle is here at first: the lobby's scripts,
-- templates and pictures are downloaded once the player has logged in.
local Language = require "lib/language"
local Loading = require "views/loading"
local Login = require "views/login"
local Server = require "lib/server"
require "lib/profiling"

print(string.format("Skiff sample, assets %s from %s", GameRoot.GetAssetVersion(), GameRoot.GetUpdateUrl()))
WebGLChannelAgent.SetTargetFramerate(60)
-- The profile window, when the settings or `--set useProfile=true` asked for it, comes with the frame-rate overlay.
if WebGLChannelAgent.IsOpenProfile() then LuaCall.ShowFps(true) end

local Lobby

local function ShowLogin(complaint)
    Server.Disconnect()
    if Lobby then Lobby.Leave() end
    Login:Open(function(isOpen)
        if not isOpen then return GameRoot.Instance:Restart() end
        Loading.Hide()
        Login:ShowComplaint(complaint)
    end)
    if Login.root then Login:ShowComplaint(complaint) end
end

local function OnDownloadFailed()
    ShowLogin(Language.Pick("下载失败，请重试", "The download failed. Try again."))
end

function Server.onWelcome()
    Login:Close()
    Loading.Show(Language.Pick("正在驶入港口", "Sailing into harbour"))
    GameRoot.Instance:DownloadGameLuaBundles(Loading.SetProgress, function(isLoaded)
        if Login.id then return end -- The connection was lost meanwhile.
        if not isLoaded then return OnDownloadFailed() end
        Lobby = require "views/lobby"
        Lobby.Enter(function(isOpen)
            if isOpen then Loading.Hide() else OnDownloadFailed() end
        end)
    end)
end

function Server.onLost(wasWelcomed)
    if wasWelcomed then
        ShowLogin(Language.Pick("与港口的连接已断开，请重新启航", "The connection was lost. Set sail again."))
    else
        ShowLogin(Language.Pick("无法连接游戏服务器", "The game server does not answer."))
    end
end

function GameUpdate()
end

function GameStop()
    Server.Disconnect()
    WebGLPlayerPrefs.Save()
end

Loading.SetProgress(0.9)
ShowLogin()
WebGLGameEngineEvent.OnExcute("LoginStep_OpenLoginView")
