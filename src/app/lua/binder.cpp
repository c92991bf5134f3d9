#include "app/lua/binder.h"

#include "host/base/log.h"
#include "host/loop/time.h"

/// Declares and calls `void skiff::function(lua::State&)`, so that a binding needs no header.
#define BIND(function)          \
    void function(lua::State&); \
    function(state)

namespace skiff {

// One line for each `*_lua.cpp`, under its folder. The order matters only where a member is registered twice: the later
// one stands.
void LuaBinder::Bind(lua::State& state) {
    const double startedAt = host::Clock::Now();

    // host: math, scene, loop
    BIND(BindMath);
    BIND(BindScene);
    BIND(BindLoop);

    // host: input, tween, font
    BIND(BindInput);
    BIND(BindTweens);
    BIND(BindFonts);

    // host: gfx, render, bundle, http
    BIND(BindHostGraphics);
    BIND(BindHostRendering);
    BIND(BindHostAnimation);
    BIND(BindHostTimeline);
    BIND(BindResources);
    BIND(BindHttp);
    BIND(BindHostAudio);
    BIND(BindHostParticles);

    // core
    BIND(BindCoreUtilities);

    // loading
    BIND(BindLoading);

    // object, and the rect transform of ui/canvas, which the classes after it take
    BIND(BindObject);
    BIND(BindRectTransform);

    // render/objects
    BIND(BindRenderObjects);

    // render/batch
    BIND(BindBatch);

    // render/pipeline
    BIND(BindPipeline);

    // render/components
    BIND(BindRenderComponents);

    // assets
    BIND(BindAssets);
    BIND(BindSprites);

    // ui/canvas
    BIND(BindCanvas);

    // ui/text
    BIND(BindText);

    // ui/widgets, a line for each of its folders
    BIND(BindImages);
    BIND(BindLayouts);
    BIND(BindControls);
    BIND(BindInputWidgets);
    BIND(BindScreenAdapters);
    BIND(BindScrolling);
    BIND(BindEffects);

    // world/animation
    BIND(BindAnimators);
    BIND(BindLegacyAnimations);
    BIND(BindTimelines);
    BIND(BindSkeletons);
    // world/effects
    BIND(BindWorldEffects);

    // world/physics
    BIND(BindPhysics);
    BIND(BindPhysics2D);

    // world/actors: cameras, followers and movers
    BIND(BindCameras);
    BIND(BindFollowers);
    BIND(BindAttachments);
    BIND(BindActors);

    // net
    BIND(BindNet);

    // scene
    BIND(BindScenes);
    BIND(BindSceneDraw);

    // devtools
    BIND(BindProfiling);

    // platform
    BIND(BindPlatform);
    BIND(BindAndroid);
    BIND(BindAudioBridges);
    BIND(BindMiniGame);
    BIND(BindPlatformAudio);

    // app
    BIND(BindApp);
    BIND(BindGameLayers);
    BIND(BindGameplayAudio);
    BIND(BindGridPath);
    BIND(BindGameplayAnimation);
    BIND(BindGameplayWorld);
    BIND(BindRenderSettings);

    // app/lua. The names come last: they fill only what no class has taken.
    BIND(BindLuaCall);
    BIND(BindDelegates);
    BIND(BindNameOnlyClasses);

    Log::Info("Register lua type cost time: {0}", static_cast<float>(host::Clock::Now() - startedAt));
}

}  // namespace skiff
