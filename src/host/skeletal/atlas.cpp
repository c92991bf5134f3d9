/*
 * Reads the atlas text into pages and regions in three passes: split it into numbered lines, walk
 * them while tracking the page and region they belong to, then let the loader finish each page and
 * work out texture coordinates. The last pass has to wait because a loader may set the page size
 * that the coordinates are divided by. Malformed text stops the constructor with an exception.
 */
#include "host/skeletal/atlas.h"

#include <charconv>
#include <span>
#include <stdexcept>

#include "host/base/format.h"
#include "host/base/text.h"

namespace skiff::host::skeletal {
namespace {

struct AtlasLine {
    int number;
    std::string_view text;
};

/// "key: a, b" split into the key and its numbers or words.
struct Entry {
    std::string_view key;
    std::vector<std::string_view> values;
};

std::optional<Entry> SplitEntry(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    Entry entry{Trim(line.substr(0, colon)), {}};
    std::string_view rest = line.substr(colon + 1);
    // A trailing comma adds no empty value, and a key with nothing after its colon has no values.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        entry.values.push_back(Trim(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return entry;
}

[[noreturn]] void Fail(const AtlasLine& line, std::string_view reason) {
    throw std::runtime_error(Format("line {0} of the atlas: {1}", line.number, reason));
}

int ParseInt(const AtlasLine& line, std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end must match too: 12px
    // is refused. A minus sign does parse, hence the check for less than 0.
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        Fail(line, "a size or place is not a count");
    return value;
}

void ReadPair(const AtlasLine& line, const Entry& entry, int& first, int& second) {
    if (entry.values.size() != 2) Fail(line, Format("{0} needs two numbers", entry.key));
    first = ParseInt(line, entry.values[0]);
    second = ParseInt(line, entry.values[1]);
}

void SetCoordinates(AtlasRegion& region, const AtlasPage& page) {
    const float width = static_cast<float>(page.width), height = static_cast<float>(page.height);
    // A rotated picture takes up its height across the page and its width down it. At 0, 0 on a
    // page of 256 by 128, a rotated 64 by 32 one covers 32 by 64 pixels: u runs from 0 to 0.125
    // and v from 1 to 0.5.
    const int across = region.isRotated ? region.height : region.width;
    const int down = region.isRotated ? region.width : region.height;
    region.u = region.x / width;
    region.u2 = (region.x + across) / width;
    // The text counts rows from the top; textures count them from the bottom.
    region.v = 1 - region.y / height;
    region.v2 = 1 - (region.y + down) / height;
}

}  // namespace

Atlas::Atlas(std::string_view text, const PageLoader& loader) {
    std::vector<AtlasLine> lines;
    int number = 0;
    // The test on number lets empty text through as one empty line, which then ends in the error
    // for an atlas without pages.
    for (std::string_view rest = text; !rest.empty() || number == 0;) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({++number, line});
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }

    bool isInPage = false;
    AtlasRegion* region = nullptr;
    std::vector<std::size_t> firstRegionOfPage;
    for (const AtlasLine& line : lines) {
        const std::string_view trimmed = Trim(line.text);
        if (trimmed.empty()) {
            isInPage = false;
            region = nullptr;
            continue;
        }
        const std::optional<Entry> entry = SplitEntry(trimmed);
        if (!isInPage) {
            if (entry) Fail(line, "a page begins with its file name");
            pages.push_back({std::string(trimmed)});
            // The regions of a page lie side by side, so its first index and the next page's mark
            // out its range.
            firstRegionOfPage.push_back(regions.size());
            isInPage = true;
            continue;
        }
        if (!entry) {
            regions.push_back({std::string(trimmed), static_cast<int>(pages.size()) - 1});
            // Taken anew after each push, as growth may move the regions.
            region = &regions.back();
            continue;
        }
        if (!region) {
            if (entry->key == "size") ReadPair(line, *entry, pages.back().width, pages.back().height);
            // Filters, formats and repeats are the renderer's business.
            continue;
        }
        if (entry->key == "xy") {
            ReadPair(line, *entry, region->x, region->y);
        } else if (entry->key == "size") {
            ReadPair(line, *entry, region->width, region->height);
        } else if (entry->key == "rotate") {
            // A single value of true counts; anything else leaves the flag false.
            region->isRotated = entry->values.size() == 1 && entry->values[0] == "true";
        }
    }
    if (pages.empty()) throw std::runtime_error("the atlas has no page");

    for (std::size_t p = 0; p < pages.size(); ++p) {
        AtlasPage& page = pages[p];
        if (loader) loader(page, page.name);
        if (page.width <= 0 || page.height <= 0)
            throw std::runtime_error(Format("page {0} of the atlas has no size", page.name));
        const std::size_t end = p + 1 < pages.size() ? firstRegionOfPage[p + 1] : regions.size();
        for (std::size_t r = firstRegionOfPage[p]; r < end; ++r) SetCoordinates(regions[r], page);
    }
}

// Of regions with the same name, the first in the text wins.
const AtlasRegion* Atlas::FindRegion(std::string_view name) const {
    for (const AtlasRegion& region : regions)
        if (region.name == name) return &region;
    return nullptr;
}

}  // namespace skiff::host::skeletal
