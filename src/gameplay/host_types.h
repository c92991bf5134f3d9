#pragma once

namespace skiff {

/// Makes the gameplay layer's host behaviours known by name: the state behaviours of host controllers, and the
/// components that host templates name. Once, at start-up.
void RegisterGameplayHostTypes();

}  // namespace skiff
