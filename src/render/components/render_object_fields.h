#pragma once

#include <string_view>

#include "object/com_type.h"
#include "render/objects/render_object.h"

namespace skiff {

class RGUIRenderer;

/// The rows by which the in-game inspector shows a render object or a renderer component. An object row of the
/// inspector names a host object, and a render object is none, so these rows draw nothing and give nothing back; the
/// panels still ask for them where such a row stands, so that a panel reads as the list of what it shows.
class REngineEditorGUILayout {
public:
    static void ObjectField(std::string_view /*label*/, const RObject* /*object*/, RObjectType /*type*/,
                            bool /*allowSceneObjects*/ = false) {}
    static void ObjectField(const RObject* /*object*/, RObjectType /*type*/, bool /*allowSceneObjects*/ = false) {}
    static void RGUIRendererField(std::string_view /*label*/, const RGUIRenderer* /*renderer*/, ComType /*type*/,
                                  bool /*allowSceneObjects*/ = false) {}
};

}  // namespace skiff
