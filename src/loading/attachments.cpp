#include "loading/attachments.h"

namespace skiff {

std::vector<AttachedAsset> GetAttachedAssets(host::GameObject&) {
    return {};
}

}  // namespace skiff
