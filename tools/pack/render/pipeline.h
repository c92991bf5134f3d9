#pragma once

namespace skiff::pack {

class Package;

/// Packs the pipeline asset as a built-in resource, and "assets/<bundle>/<name>.volume.json" as "<name>.asset".
void PackPipeline(Package& package);

}  // namespace skiff::pack
