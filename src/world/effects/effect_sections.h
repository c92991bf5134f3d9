#pragma once

namespace skiff {

/// Gives the UI data reader the effects' own sections: the settings of trails (and, as they come, of host particle
/// systems and mesh-particle renderers). Called as the object engine starts; calling it again changes nothing.
class RGUIEffectSections {
public:
    static void Register();
};

}  // namespace skiff
