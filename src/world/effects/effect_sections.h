#pragma once

namespace skiff {

/// Gives the UI data reader the effects' own sections: the settings of host particle systems, mesh-particle renderers
/// and trails. Called as the object engine starts; calling it again changes nothing.
class RGUIEffectSections {
public:
    static void Register();
};

}  // namespace skiff
