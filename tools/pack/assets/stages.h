#pragma once

#include "pack/package.h"

namespace skiff::pack {

/// Packs the pictures under "assets/" as textures and atlases, and the borders of the built-in ones.
void PackPictures(Package& package);
/// Adds the pictures of `bundle` to `target`, `divisor` times smaller. False if it has none.
bool AddPictures(Package& package, std::string_view bundle, std::string_view target, int divisor);

/// Packs "assets/<bundle>/<name>.object.json" as the host template "<name>.prefab".
void PackHostTemplates(Package& package);

/// Packs "assets/<bundle>/<name>.audioitem.json" as the sound item "<name>.asset", with the clips, mixer groups and
/// group files that it names; "<name>.wxaudiosetting.json" as the mini-game audio table "<name>.asset"; and
/// "<name>.audiosetting.json" as the editor's audio table "<name>.asset".
void PackAudioItems(Package& package);

/// Packs what "game.json" says of full-screen pictures, audio, load packages and the UI's level of detail.
void PackAssetTables(Package& package);

}  // namespace skiff::pack
