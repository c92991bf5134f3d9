#pragma once

namespace skiff::pack {

class Package;

/// "*.txt" and "*.bytes" files, as they are.
void PackTextAssets(Package& package);
/// The lists of "game.json" that steer loading: containers, resident resources, background work, alias atlases.
void PackLoadingSettings(Package& package);
/// Publishes the bundles, containers and Brotli variants, with the tables that list them.
void PackBundles(Package& package);
/// The language table, the language packages and the loading view's translations.
void PackLanguages(Package& package);
/// The init config, the resident container, the version text and the built-in resources.
void PackRelease(Package& package);

}  // namespace skiff::pack
