local Harbour = require "harbour"
local Language = require "lib/language"
local Options = require "options"
local View = require "lib/view"
local UI = OrvelEngine.UI

local Settings = View.Define("uis/view/settings", "settings.prefab")

-- The engine opens its profile window as it starts while this preference is 1; the frame-rate overlay shows at once.
local PROFILE_KEY = "openprofile_v2"

function Settings:OnOpen()
    -- The deckhand behind stays grey while the settings are open.
    Harbour:SetDeckhandGrey(true)
    for _, name in ipairs({"bloom", "turning"}) do
        local toggle = self:Get(name, UI.Toggle)
        toggle.isOn = Options.Get(name) == 1
        toggle:AddValueChangedListener(function(isOn) Options.Set(name, isOn and 1 or 0) end)
    end

    local profiler = self:Get("profiler", UI.Toggle)
    profiler.isOn = WebGLPlayerPrefs.GetInt(PROFILE_KEY, 0) == 1
    profiler:AddValueChangedListener(function(isOn)
        WebGLPlayerPrefs.SetInt(PROFILE_KEY, isOn and 1 or 0)
        LuaCall.ShowFps(isOn)
    end)

    local slider, percent = self:Get("sceneScale", UI.Slider), self:Get("percent", UI.Text)
    slider.value = Options.Get("sceneScale")
    percent.text = slider.value .. "%"
    slider.onValueChanged:AddListener(function(value)
        percent.text = value .. "%"
        Options.Set("sceneScale", value)
    end)

    -- The two volumes, in percent; the clip player takes them as fractions.
    for _, kind in ipairs({{name = "music", isBgm = true}, {name = "sound", isBgm = false}}) do
        local volume, label = self:Get(kind.name, UI.Slider), self:Get(kind.name .. "Percent", UI.Text)
        volume.value = Options.Get(kind.name)
        label.text = volume.value .. "%"
        volume.onValueChanged:AddListener(function(value)
            label.text = value .. "%"
            Options.Set(kind.name, value)
            WebGLWebAudio.SetVolume(value / 100, kind.isBgm)
        end)
    end

    local language = self:Get("language", UI.Dropdown)
    language.value = Language.current
    language.onValueChanged:AddListener(Language.SwitchTo)

    local effects = self:Get("effects", UI.Dropdown)
    effects.value = Options.Get("effects")
    effects.onValueChanged:AddListener(function(value) Options.Set("effects", value) end)

    self:OnClick("restart", function() GameRoot.Instance:Restart() end)
end

function Settings:OnClose()
    Harbour:SetDeckhandGrey(false)
end

return Settings
