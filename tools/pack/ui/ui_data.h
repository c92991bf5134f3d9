#pragma once

namespace skiff::pack {

class Package;

/// Packs every template into UI data files, and writes their index and the built-in file.
void PackUiData(Package& package);

}  // namespace skiff::pack
