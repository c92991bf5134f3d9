-- The entry script. It runs once the login bundle has arrived; the client then looks up the functions below.

print(string.format("Skiff sample, assets %s from %s", GameRoot.GetAssetVersion(), GameRoot.GetUpdateUrl()))
WebGLChannelAgent.SetTargetFramerate(60)
WebGLGameEngineEvent.OnExcute("LoginStep_OpenLoginView")

function GameUpdate()
end

function GameStop()
    WebGLPlayerPrefs.Save()
end
