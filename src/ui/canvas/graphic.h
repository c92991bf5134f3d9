#pragma once

#include <string_view>

#include "object/com_core.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/graphic_mesh.h"

namespace skiff {

class RGUIGraphicRaycaster;

/// Base of every drawn UI component. A derived class fills `graphicMesh` in `UpdateMesh`; this one hands mesh, material
/// and texture to the node's canvas renderer in the UI pass, and registers the node for pointer hits.
///
/// Overrides of `Release`, `OnRender` and the awake, enable and destroy hooks must call the ones here.
class RGUIGraphic : public RGUICom {
public:
    RGUIGraphic() { isGraphic = true; }

    /// The node's graphic, or null.
    static RGUIGraphic* Of(const RGUINode* node);

    void Release() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnRender() override;

    /// Fills `graphicMesh`. False when there is nothing to draw.
    virtual bool UpdateMesh() { return false; }
    virtual void UpdateMaterial() { UpdateMaskMaterial(); }
    /// Sizes the node to its content.
    virtual void SetNativeSize() {}
    /// The graphic is drawn only while no reason stands.
    virtual void SetIsForceRenderingOff(bool value, ForceRenderingOffType type);
    /// Its own, or else the default UI material.
    virtual RMaterial* GetMaterial();
    virtual void SetMaterial(RMaterial* value);
    virtual void OnMaterialChange() {}
    virtual void SetLayoutDirty();
    /// Its own, or else the white one.
    virtual RTexture* GetMainTexture();
    /// Leaves in `graphicMesh` a mesh of its own with room for `vertCount` vertices.
    virtual void TryCreateGraphicMesh(int vertCount);
    virtual void TryReleaseGraphicMesh();

    Color GetColor() const { return graphicColor; }
    void SetColor(Color color);
    bool GetRaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool value);
    bool IsMaskable() const { return maskable; }
    bool GetIsForceRenderingOff(ForceRenderingOffType type) const {
        return forceRenderingOffFlag >> ToUnderlying(type) & 1;
    }

    void SetVertexDirty();
    void SetMaterialDirty();
    /// Goes back to the material from before the first `SetMaterial`, if there was such a call.
    void RevertMaterial();
    /// Writes into the current material, even if others share it.
    void SetMaterialFloat(std::string_view propertyName, float value);
    /// The material that stencil variants are made from.
    RMaterial* GetMaskMaterial() const;
    void UpdateMaskMaterial();
    /// Whether it is drawn through the stencil buffer.
    bool HasMaskMaterial() const { return static_cast<bool>(maskMaterial); }

    /// Draws the graphic, and tests it for hits, at this sorting order, wherever its node is.
    void SetUseOverrideCanvas(bool use, int canvasOrder);

    /// What the inspector shows of every graphic.
    struct InspectorInfo {
        bool maskable = false;
        bool maskStencilable = false;
        bool raycastTarget = false;
        Color color;
        RMaterial* material = nullptr;
        float canvasRendererAlpha = 1;
        bool useOverrideCanvas = false;
        int overrideCanvasOrder = 0;
    };
    /// Copies the current values and changes nothing.
    void GetInspectorInfo(InspectorInfo& info) const;

    // Canvases do not snap to pixels.
    Rect GetPixelAdjustedRect() const;
    Vector2 GetPixelAdjustPoint(Vector2 point) const { return point; }

    /// Null on a node without one, and while the component is idle.
    RGUICanvasRenderer* GetCanvasRenderer() const { return node ? node->canvasRenderer : nullptr; }

    /// Rect masks clip it.
    bool maskable = false;
    /// Stencil masks clip it.
    bool maskStencilable = false;
    bool raycastTarget = false;
    bool isVertexDirty = true;
    bool isMaterailDirty = true;
    bool useOverrideCanvas = false;
    int overrideCanvasOrder = 0;
    int forceRenderingOffFlag = 0;
    float canvasRendererAlpha = 1;
    Color graphicColor = Color::White();
    // Empty for the defaults.
    Ref<RMaterial> material;
    Ref<RTexture> texture;
    /// From the mesh pool, and perhaps shared.
    RGUIGraphicMesh* graphicMesh = nullptr;

protected:
    // How `UpdateMesh` shares a mesh with graphics of equal content:
    //
    //     RGUIGraphicMeshIdentifier* key = TryBeginMeshIdentifier();
    //     if (key) key->AddInt(…);
    //     if (TryUseSharedMesh(key)) return true;
    //     CreateMeshToFill(key, vertexCount).BeginWrite(); …

    /// Null when sharing is off, or this graphic's meshes keep turning out to be unique.
    RGUIGraphicMeshIdentifier* TryBeginMeshIdentifier() const;
    /// Adds the rect, the colour and the mesh modifiers' keys. True if `graphicMesh` then is a finished mesh with that
    /// content. `identifier` may be null, and becomes null unless it is still needed.
    bool TryUseSharedMesh(RGUIGraphicMeshIdentifier*& identifier);
    /// Makes `graphicMesh` a new shared mesh that keeps the identifier or, without one, a mesh of its own.
    RGUIGraphicMesh& CreateMeshToFill(RGUIGraphicMeshIdentifier* identifier, int vertCount);

    void TryAddRaycaster();
    void TryRemoveRaycaster();

    /// How often no other graphic had the mesh that this one needed.
    int sharedMeshMissCount = 0;

private:
    bool IsText() const { return ComFamilies::textTypes.Contains(comType); }
    bool CanBeDrawn() const;
    void UpdateDirtyFlag();
    void Rebuild(RGUICanvasRenderer& renderer);
    void ReleaseMaskMaterial();

    bool isRaycastDirty = true;
    Ref<RMaterial> originalMateril;
    Ref<RMaterial> maskMaterial;
    Handle<RGUIGraphicRaycaster> graphicRaycaster;
};

}  // namespace skiff
