#pragma once

#include "pack/package.h"

namespace skiff::pack {

/// The finished file of every bundle, by name; PackBundles leaves it in Package::Shared.
struct BundleFiles : std::map<std::string, Bytes> {};

/// Puts "<name>_<md5><extension>" on the CDN.
PublishedFile PublishAs(Package& package, std::string_view name, std::string_view extension, Bytes bytes);
/// A container of the given bundles, with their bytes taken from `files`.
Bytes WriteBundleContainer(std::span<const Package::Reference> members, const BundleFiles& files);
/// Whether "game.json" asks for a ".br" twin of a published file.
bool WantsBrotliVariant(const Package& package, std::string_view name);

}  // namespace skiff::pack
