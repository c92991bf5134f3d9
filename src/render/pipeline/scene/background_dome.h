#pragma once

#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "host/scene/component.h"
#include "render/pipeline/features.h"

namespace skiff {

/// The sky while it is enabled: a mesh around the camera, with a picture, a gradient of three colours or both.
class BackgroundDome final : public host::Behaviour, public ISkybox {
public:
    /// It needs a mesh, and a texture unless the toon sky is on.
    bool Draw(PipelineContext& context) override;

    void ChangeMesh(host::Mesh* value);
    void ChangeTexture(host::Texture2D* value);
    host::Material* GetMaterial();

    // These two only record the choice of sky; the dome goes on drawing `texture`.
    void ChangeSceneAtmosphere(Color fogColor, float fogStatDis, float fogEndDis, bool isChangeSky);
    void RecoverSceneAtmosphere();
    host::Texture2D* GetCurTexture() const { return curTexture.Get(); }

    /// Its mesh filter has the mesh.
    Ref<host::GameObject> SkyDome;
    /// The weather sky, unless set.
    Ref<host::Shader> Shader;
    Ref<host::Texture2D> texture;
    Ref<host::Texture2D> preTexture;
    Vector4 MainTexST{1, 1, 0, 0};
    int DrawLayer = 0;

    bool enableToonSky = false;
    Color colorTop = Color::White();
    Color colorMid = Color::White();
    Color colorBot = Color::White();
    /// Where the middle colour lies, from 0 straight down to 1 straight up.
    float skyPos = 0.5f;

    bool enableHightFog = false;
    // The fog thins out between these heights above the horizon.
    float skyboxHeightFogTop = 0.4f;
    float skyboxHeightFogBottom = 0.2f;

private:
    void Awake() override { showTexture = texture; }
    void OnEnable() override;
    void OnDisable() override;
    void TryInitMesh();
    /// Makes the material once, with the picture and its placement; `UpdateMaterial` gives it the rest.
    void TryInitMaterial();
    bool UpdateMaterial();

    Ref<host::Texture2D> showTexture;
    Ref<host::Texture2D> curTexture;
    Ref<host::Mesh> mesh;
    Ref<host::Material> material;
};

}  // namespace skiff
