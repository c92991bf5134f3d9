-- The player's choices, which are kept from run to run. All are whole numbers; a switch is 0 or 1. Effects are high
-- (0), medium (1) or low (2).
local DEFAULTS = {bloom = 1, turning = 1, sceneScale = 100, music = 60, sound = 100, effects = 0}

local Options = {}

function Options.Get(name)
    return WebGLPlayerPrefs.GetInt(name, DEFAULTS[name])
end

function Options.Set(name, value)
    WebGLPlayerPrefs.SetInt(name, value)
    if Options.onChanged then Options.onChanged() end
end

return Options
