-- A view is an instance of a template together with the script that drives it.
--
--     local Bag = View.Define("uis/view/bag", "bag.prefab")
--     function Bag:OnOpen() self:Get("title", Text).text = "…" end
--     Bag:Open()
--
-- The template is downloaded when it is first opened. `OnOpen`, `OnUpdate(seconds)` and `OnClose` are optional.
local Language = require "lib/language"

local View = {}
View.__index = View

function View.Define(bundle, asset, layer)
    return setmetatable({bundle = bundle, asset = asset, layer = layer or "GameRoot/UILayer"}, View)
end

local function ReadNames(root)
    local names, objects = root:GetComponent(typeof(UINameTable)), {}
    for index = 0, names:GetCount() - 1 do
        objects[names:GetLinkNodeName(index)] = names:GetLinkNodeGo(index)
    end
    return objects
end

-- `done` is told whether the view opened, unless it is closed first.
function View:Open(done)
    if self.id then return end
    local function OnCreated(_, root)
        if root then
            self.root, self.objects = root, ReadNames(root)
            Language.Translate(root)
            if self.OnUpdate then UpdateBeat:Add(self.OnUpdate, self) end
            if self.OnOpen then self:OnOpen() end
        else
            self.id = nil
        end
        if done then done(root ~= nil) end
    end
    local parent = OrvelEngine.GameObject.Find(self.layer).transform
    self.id = GameObjects.Create(self.bundle, self.asset, false, OnCreated, LoadPriority.High, parent)
end

function View:Close()
    if not self.id then return end
    if self.root then
        if self.OnUpdate then UpdateBeat:Remove(self.OnUpdate, self) end
        if self.OnClose then self:OnClose() end
    end
    GameObjects.Release(self.id)
    self.id, self.root, self.objects = nil, nil, nil
end

-- A component of an object in the template's name table.
function View:Get(name, class)
    local object = self.objects[name]
    if not object then
        local template = self.bundle .. "/" .. self.asset
        error(string.format("%s has no %q in its NameTable; add it to the entries", template, name), 2)
    end
    return object:GetComponent(typeof(class))
end

function View:OnClick(name, action)
    self:Get(name, OrvelEngine.UI.Button):AddClickListener(action)
end

-- A component below an object that has no name table, such as a list's cell.
function View.Find(object, path, class)
    return object.transform:Find(path):GetComponent(typeof(class))
end

return View
