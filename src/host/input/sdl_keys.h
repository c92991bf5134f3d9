#pragma once

#include <cstdint>

#include "host/input/keys.h"

// Between our names for keys and SDL's numbers.
namespace skiff::host {

/// `None` for a key that has no code.
KeyCode FromSdlKey(int32_t key);
int32_t ToSdlKey(KeyCode key);
KeyModifiers FromSdlModifiers(uint16_t modifiers);
uint16_t ToSdlModifiers(KeyModifiers modifiers);

}  // namespace skiff::host
