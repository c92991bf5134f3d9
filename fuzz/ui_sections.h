#pragma once

namespace skiff::fuzz {

/// Gives the UI data reader the readers of the sections that the world layers own (effects, particles, GPU skins,
/// actor controllers), as the UI engine's start does. Once.
void RegisterUISections();

}  // namespace skiff::fuzz
