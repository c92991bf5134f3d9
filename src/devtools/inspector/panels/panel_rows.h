#pragma once

#include <span>
#include <string>
#include <string_view>

#include "assets/sprites/sprite.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "host/scene/game_object.h"
#include "object/com.h"
#include "object/node.h"
#include "render/components/render_object_fields.h"
#include "render/objects/texture_object.h"
#include "ui/widgets/layout/layout_group.h"

// Rows that panels of several families share. Each reads only what it is given and writes nothing back.
namespace skiff::inspector_rows {

using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;

inline host::GameObject* ObjectOf(const RGUINode* node) {
    return node ? node->GetGameObject() : nullptr;
}

inline host::GameObject* ObjectOf(const RGUICom* com) {
    return com ? ObjectOf(com->node) : nullptr;
}

inline host::Transform* TransformOf(const RGUINode* node) {
    host::GameObject* object = ObjectOf(node);
    return object ? object->GetTransform() : nullptr;
}

inline host::Transform* TransformOf(const RGUICom* com) {
    return com ? TransformOf(com->node) : nullptr;
}

/// The first row of most panels, display only.
inline void EnabledRow(const RGUICom& com) {
    EditorGUILayout::ToggleLeft("enabled", com.IsEnabled());
}

/// The sprite row of the image and sprite-attach panels: a live sprite's texture, else an object row without object.
inline void SpriteRow(const RGUISprite* sprite) {
    if (sprite && IsAlive(sprite->texture.Get())) {
        REngineEditorGUILayout::ObjectField("sprite", sprite->texture.Get(), RObjectType::Texture);
    } else {
        EditorGUILayout::ObjectField("sprite", nullptr);
    }
}

/// A padding as left, right, top, bottom.
inline void PaddingRow(const RectOffset& padding) {
    EditorGUILayout::Vector4Field("padding",
                                  Vector4(static_cast<float>(padding.left), static_cast<float>(padding.right),
                                          static_cast<float>(padding.top), static_cast<float>(padding.bottom)));
}

/// A count under its label, then one unlabelled object row per node (empty for a node gone).
template <class Node>
void NodeListRows(std::string_view label, std::span<Node* const> nodes) {
    EditorGUILayout::IntField(label, static_cast<int>(nodes.size()));
    for (const Node* node : nodes) EditorGUILayout::ObjectField(ObjectOf(node));
}

/// A count under its label, then one unlabelled row per scene object (empty for none).
inline void ObjectListRows(std::string_view label, std::span<host::GameObject* const> objects) {
    EditorGUILayout::IntField(label, static_cast<int>(objects.size()));
    for (const host::GameObject* object : objects) EditorGUILayout::ObjectField(object);
}

}  // namespace skiff::inspector_rows
