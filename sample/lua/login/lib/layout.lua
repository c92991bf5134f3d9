-- The templates are laid out for a landscape screen. On a portrait one, views stack their parts from the top down and
-- scale them to the width, with the same margins.
local Layout = {MARGIN = 48, GAP = 24}

-- A view's canvas always fits this many units on the screen.
local FITTED_WIDTH, FITTED_HEIGHT = 720, 1280

function Layout.IsPortrait()
    return OrvelEngine.Screen.height > OrvelEngine.Screen.width
end

-- The width and height of a view's canvas, in units.
function Layout.GetCanvasSize()
    local width, height = OrvelEngine.Screen.width, OrvelEngine.Screen.height
    if width * FITTED_HEIGHT > height * FITTED_WIDTH then return FITTED_HEIGHT * width / height, FITTED_HEIGHT end
    return FITTED_WIDTH, FITTED_WIDTH * height / width
end

-- What the template says, kept on first use so that a turn back to landscape can restore it.
local landscape = setmetatable({}, {__mode = "k"})

local function Remember(transform)
    local saved = landscape[transform]
    if not saved then
        saved = {
            anchorMin = transform.anchorMin, anchorMax = transform.anchorMax, pivot = transform.pivot,
            anchoredPosition = transform.anchoredPosition, sizeDelta = transform.sizeDelta,
            localScale = transform.localScale,
        }
        landscape[transform] = saved
    end
    return saved
end

-- Puts a node's top left corner (or with `fromBottom`, its bottom left one) at `x, y` from that corner of the canvas,
-- scaled by `scale`. A node that stretches with its parent's height is given `height` units instead.
function Layout.PlaceAt(transform, x, y, scale, fromBottom, height)
    local saved = Remember(transform)
    local corner = Vector2.New(0, fromBottom and 0 or 1)
    transform.anchorMin, transform.anchorMax, transform.pivot = corner, corner, corner
    transform.anchoredPosition = Vector2.New(x, fromBottom and y or -y)
    local stretches = saved.anchorMin.y ~= saved.anchorMax.y
    transform.sizeDelta = Vector2.New(saved.sizeDelta.x, stretches and height / scale or saved.sizeDelta.y)
    transform.localScale = Vector3.New(scale, scale, 1)
end

-- Puts a node in the middle, scaled.
function Layout.Centre(transform, scale)
    Remember(transform)
    local middle = Vector2.New(0.5, 0.5)
    transform.anchorMin, transform.anchorMax, transform.pivot = middle, middle, middle
    transform.anchoredPosition = Vector2.New(0, 0)
    transform.localScale = Vector3.New(scale, scale, 1)
end

function Layout.Restore(transform)
    local saved = landscape[transform]
    if not saved then return end
    for field, value in pairs(saved) do transform[field] = value end
end

return Layout
