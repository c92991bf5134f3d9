#pragma once

#include <string>
#include <string_view>

namespace skiff {

/// Where the clip files of the audio table lie: the update URL without its platform segments, and a "/web" segment
/// folded away, then "/Assets". `removeHarmony` takes "/Harmony" out too, as the clip player does.
std::string AudioRootUrl(std::string_view updateUrl, bool removeHarmony);

/// A clip's file from its record: "{root}/{path}_{md5}{extension}". Empty without a record.
std::string AudioClipUrl(std::string_view rootUrl, std::string_view path);

/// The volume of a kind, with the mixer group of the path's record added (never below 0). Above 1 it is cut only when
/// `capAtOne`.
float MixVolume(float base, std::string_view path, bool capAtOne);

}  // namespace skiff
