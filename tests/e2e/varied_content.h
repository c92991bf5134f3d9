#pragma once

#include <string_view>

#include "support/game/content.h"

namespace skiff::test {

/// How many of each asset there are, in the bundles "<kind>/0", "<kind>/1" and so on.
inline constexpr int kCopyCount = 16;

/// A game with something in every table, and with assets and components of every kind. Its entry script asks for them
/// all. The global `pending` counts the requests that are not answered yet, and `failed` lists those that gave nothing.
/// With distance fields, texts use them.
void WriteVariedContent(Content& content, bool withDistanceFields = false);

}  // namespace skiff::test
