#pragma once

#include <string_view>

#include "host/base/ref.h"

namespace skiff {

class RShader;

/// `REngine` starts and stops the render-object layer for one run of the game.
class REngine {
public:
    static void Initialize();
    static void OnGameStop();
};

class REngineCore {
public:
    /// Every `RGameObject` also makes a host scene object.
    static inline bool isReserveHostGo = true;
};

/// The shaders that ship with the client.
class RResources {
public:
    /// Null when there is no such resource. `shaderName` is used only while the GL command layer draws.
    static Ref<RShader> LoadShader(std::string_view path, std::string_view shaderName);
    /// A new, unregistered shader from the texts "<path>_glvs" and "<path>_glps"; null when either is missing.
    static Ref<RShader> LoadRGLShader(std::string_view path, std::string_view shaderName);
};

}  // namespace skiff
