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

-- Puts a node's top left corner at `x, y` units from that of the canvas (or with `fromBottom`, its bottom left corner
-- from that one), scaled by `scale` (1). `width` and `height` are its size on the screen; by default its own, scaled.
function Layout.PlaceAt(transform, place)
    local saved = Remember(transform)
    local scale = place.scale or 1
    local corner = Vector2.New(0, place.fromBottom and 0 or 1)
    transform.anchorMin, transform.anchorMax, transform.pivot = corner, corner, corner
    transform.anchoredPosition = Vector2.New(place.x, place.fromBottom and place.y or -place.y)
    -- A side that stretches with the parent keeps the length that it has now.
    local size = transform.rect
    local width = saved.anchorMin.x == saved.anchorMax.x and saved.sizeDelta.x or size.width
    local height = saved.anchorMin.y == saved.anchorMax.y and saved.sizeDelta.y or size.height
    transform.sizeDelta = Vector2.New(place.width and place.width / scale or width,
        place.height and place.height / scale or height)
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
