#pragma once

#include <string>

namespace skiff::pack {

class Package;

/// Names one state of the content. The last stage leaves it in Package::Shared.
struct AssetVersion {
    std::string text;
};

void RunStages(Package& package);

}  // namespace skiff::pack
