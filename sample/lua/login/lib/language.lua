-- Chinese or English. The loading view is translated by the client, from "languages" in game.json.
local Language = {CHINESE = 0, ENGLISH = 1}

local STORED_KEY = "UseLanguage"

Language.current = WebGLPlayerPrefs.GetInt(STORED_KEY, Language.CHINESE)

function Language.Pick(chinese, english)
    return Language.current == Language.ENGLISH and english or chinese
end

function Language.Translate(root)
    if Language.current ~= Language.ENGLISH then return end
    local english = require "lib/english"
    for _, label in ipairs(root:GetComponentsInChildren(typeof(OrvelEngine.UI.Text), true)) do
        label.text = english[label.text] or label.text
    end
end

-- The client loads a language's texts and fonts as it starts.
function Language.SwitchTo(language)
    if language == Language.current then return end
    WebGLPlayerPrefs.SetInt(STORED_KEY, language)
    GameRoot.Instance:Restart()
end

return Language
