#pragma once

namespace skiff {

class IPreloadPools;

/// The load fronts and the UI level of detail, as the loading layer below them sees them.
IPreloadPools& GetPreloadPools();

}  // namespace skiff
