-- What the profile window asks of the scripts (`./run --set useProfile=true`): the title of the report files, and a
-- small profiler that counts the calls of each function through a debug hook.
local Profiling = {}

local counts, running = {}, false

local function Count()
    local info = debug.getinfo(2, "Sl")
    if not info then return end
    local name = info.short_src .. ":" .. tostring(info.linedefined)
    counts[name] = (counts[name] or 0) + 1
end

local function Listing()
    local names = {}
    for name in pairs(counts) do names[#names + 1] = name end
    table.sort(names, function(a, b) return counts[a] > counts[b] end)
    local lines = {"function,calls"}
    for _, name in ipairs(names) do lines[#lines + 1] = name .. "," .. counts[name] end
    return table.concat(lines, "\n") .. "\n"
end

local function Start()
    counts, running = {}, true
    debug.sethook(Count, "c")
end

local function Stop()
    debug.sethook()
    running = false
    return Listing()
end

function GetLuaProfileName() return "skiff_sample" end
-- The recorders' Lua heap figure ("count") and the power test's collector switch ("stop", "restart").
function Collectgarbage(option) return collectgarbage(option) end
function StartLuaProfile(kind) Start() end
function StopLuaProfile() return Stop() end
function GetLuaProfileInfo() return running and Listing() or "" end
function CheckProfileIsNeedComplete() return false end
function StartLuaWrapProfile() Start() end
function StopLuaWrapProfile() return Stop() end

return Profiling
