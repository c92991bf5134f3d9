#pragma once

// Two ways to give up the tree's own draw order so that more neighbours can share a batch.

#include <span>

namespace skiff {

class RGUICanvas;
class RGUINode;
struct RGUIRendererData;

/// Attaches the items of a list part by part: all backgrounds, then all icons, and so on. That is only right for items
/// that do not overlap. False, with nothing attached, unless they are copies of one template and all in this canvas.
bool AddScrollRectRenderersToCanvas(RGUINode& container, RGUICanvas& toAdd);

/// Moves the texts behind the other records and groups them by material, as far as the next nested canvas.
void OptimizeCanvasRenderersOrder(std::span<RGUIRendererData*> records);

}  // namespace skiff
