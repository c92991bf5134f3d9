/*
 * Writes a rectangle as text: its corner, then its size.
 */
#include "host/math/rect.h"

#include "host/base/format.h"

namespace skiff {

std::string ToText(const Rect& rect) {
    return Format("(x:{0}, y:{1}, width:{2}, height:{3})", rect.x, rect.y, rect.width, rect.height);
}

}  // namespace skiff
