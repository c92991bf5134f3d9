#pragma once

#include "ui/widgets/images/image_graphic.h"

namespace skiff {

/// Everything that an image's mesh depends on, and the geometry of the four draw types. Borders are in rect units.
struct ImageMesh {
    /// Room enough for `UpdateMeshData`.
    int CalcVertexCount() const;
    /// Appends the quads. False if there would have been too many tiles, so that larger ones were written.
    bool UpdateMeshData(RGUIGraphicMesh& mesh) const;

    /// Null for a plain rectangle.
    const RGUISprite* sprite = nullptr;
    RGUIImage::Shape shape;
    Rect rect;
    Vector2 pivot;
    Color color;
};

}  // namespace skiff
