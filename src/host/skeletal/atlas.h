#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skiff::host {
class Object;
}

namespace skiff::host::skeletal {

/// One texture of an atlas. `renderer` is whatever the page loader bound to it (a material, say); the atlas does not
/// own it.
struct AtlasPage {
    std::string name;
    int width = 0;
    int height = 0;
    Object* renderer = nullptr;
};

/// A picture on a page, in pixels from the page's top left, with its texture coordinates. V runs up from the bottom,
/// as the renderer's textures do; `isRotated` pictures lie a quarter turn clockwise on their page.
struct AtlasRegion {
    std::string name;
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool isRotated = false;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

/// Regions of pictures on pages, read from the atlas text:
///
///     gull.png          a page: its file name on a line of its own
///     size: 256, 128    the page's size in pixels; 0, 0 (or no line) leaves it to the loader
///     wing              a region of that page
///       xy: 0, 0
///       size: 64, 32
///       rotate: true    (optional)
///
/// An empty line ends a page. The page loader is called once per page, with its file name; it binds the page and may
/// size it. Pages and regions stay where they are for the atlas's life.
class Atlas {
public:
    using PageLoader = std::function<void(AtlasPage& page, std::string_view path)>;

    /// Throws std::runtime_error with the line that is wrong, or for a page that is still unsized after its loader.
    Atlas(std::string_view text, const PageLoader& loader);
    // Attachments point at the regions, so the atlas stays where it was made.
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    const AtlasRegion* FindRegion(std::string_view name) const;
    std::span<const AtlasPage> GetPages() const { return pages; }
    std::span<const AtlasRegion> GetRegions() const { return regions; }

private:
    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;
};

}  // namespace skiff::host::skeletal
