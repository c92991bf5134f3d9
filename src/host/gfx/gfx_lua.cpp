/*
 * Registers the engine's textures, shaders, materials and device facts with a Lua state, so that
 * scripts reach them by "OrvelEngine." names. Control enters at BindHostGraphics, which hands the
 * one state to three binders in turn. Most entries point straight at a host method, and small
 * lambdas step in where a script's arguments differ from what the host takes. Material and global
 * shader properties come from one template, filled in once for ids and once for text. Both kinds
 * of key meet in IdOf, so the host sees a PropertyId either way.
 */
#include "host/gfx/graphics.h"
#include "host/gfx/material.h"
#include "host/lua/binding.h"

namespace skiff {
namespace {

using namespace host;

// Hands an id straight back, so that AddPropertyRows can write IdOf(key) without knowing which
// kind of key it was given.
PropertyId IdOf(PropertyId id) {
    return id;
}

// Text is looked up again at each call that passes it; an id skips that step.
PropertyId IdOf(std::string_view name) {
    return PropertyToId(name);
}

void BindTextures(lua::State& state) {
    lua::Enum<FilterMode>(state, "OrvelEngine.FilterMode");
    lua::Enum<TextureWrapMode>(state, "OrvelEngine.TextureWrapMode");
    lua::Enum<TextureFormat>(state, "OrvelEngine.TextureFormat");
    lua::Enum<RenderTextureFormat>(state, "OrvelEngine.RenderTextureFormat");

    // Entries with a getter alone give scripts no way to write them; filterMode and wrapMode name
    // a setter as well.
    lua::Class<Texture, Object>(state, "OrvelEngine.Texture")
        .Property<&Texture::GetWidth>("width")
        .Property<&Texture::GetHeight>("height")
        .Property<&Texture::GetMipmapCount>("mipmapCount")
        .Property<&Texture::GetTexelSize>("texelSize")
        .Property<&Texture::IsReadable>("isReadable")
        .Property<&Texture::GetFilterMode, &Texture::SetFilterMode>("filterMode")
        .Property<&Texture::GetWrapMode, &Texture::SetWrapMode>("wrapMode");

    lua::Class<Texture2D, Texture>(state, "OrvelEngine.Texture2D")
        .Constructor<int, int>()
        .Function("New",
                  [](int width, int height, TextureFormat format, bool mipChain) {
                      // Scripts answer yes or no to mips while the host takes a level count: false
                      // becomes a single level, true the constant for a full chain.
                      return MakeRef<Texture2D>(width, height, format, mipChain ? kFullMipChain : 1);
                  })
        .StaticProperty<&Texture2D::GetWhite>("whiteTexture")
        .StaticProperty<&Texture2D::GetBlack>("blackTexture")
        .Property<&Texture2D::GetFormat>("format")
        .Method<&Texture2D::LoadImage>("LoadImage")
        .Defaults(false)
        .Method<&Texture2D::LoadRawTextureData>("LoadRawTextureData")
        .Method<&Texture2D::Apply>("Apply")
        .Defaults(true, false);

    // Adds depth and colour format to what the Texture base offers. No constructor or New is
    // registered, so these rows alone give scripts no way to make one.
    lua::Class<RenderTexture, Texture>(state, "OrvelEngine.RenderTexture")
        .Property<&RenderTexture::GetDepth>("depth")
        .Property<&RenderTexture::GetColorFormat>("format");

    // The two defaults match the last two parameters of New by type, so New(256, 128) gives {256,
    // 128, Default, 0}.
    lua::Class<RenderTextureDescriptor>(state, "OrvelEngine.RenderTextureDescriptor")
        .Function("New",
                  [](int width, int height, RenderTextureFormat format, int depthBits) {
                      // The values go in by position. Three of the four are ints, so swapping two
                      // of them would still compile.
                      return RenderTextureDescriptor{width, height, format, depthBits};
                  })
        .Defaults(RenderTextureFormat::Default, 0)
        .Field<&RenderTextureDescriptor::width>("width")
        .Field<&RenderTextureDescriptor::height>("height")
        .Field<&RenderTextureDescriptor::colorFormat>("colorFormat")
        .Field<&RenderTextureDescriptor::depthBufferBits>("depthBufferBits");
}

/// Scripts name a property by its id or by its text: `Key` is one of the two.
template <class Key>
void AddPropertyRows(lua::Class<Material, Object>& material, lua::Class<Shader, Object>& shader) {
    // The rows run once per Key, so each name is registered twice, with entries that differ in the
    // key's type alone. A row added here is therefore reachable by id and by text.
    material.Method("HasProperty", [](Material& self, Key key) { return self.HasProperty(IdOf(key)); })
        .Method("GetFloat", [](Material& self, Key key) { return self.GetFloat(IdOf(key)); })
        .Method("GetInt", [](Material& self, Key key) { return self.GetInt(IdOf(key)); })
        .Method("GetVector", [](Material& self, Key key) { return self.GetVector(IdOf(key)); })
        .Method("GetColor", [](Material& self, Key key) { return self.GetColor(IdOf(key)); })
        .Method("GetTexture", [](Material& self, Key key) { return self.GetTexture(IdOf(key)); })
        .Method("SetFloat", [](Material& self, Key key, float value) { self.SetFloat(IdOf(key), value); })
        .Method("SetInt", [](Material& self, Key key, int value) { self.SetInt(IdOf(key), value); })
        .Method("SetVector", [](Material& self, Key key, Vector4 value) { self.SetVector(IdOf(key), value); })
        .Method("SetColor", [](Material& self, Key key, Color value) { self.SetColor(IdOf(key), value); })
        .Method("SetTexture", [](Material& self, Key key, Texture* value) { self.SetTexture(IdOf(key), value); })
        .Method("SetTextureScale",
                [](Material& self, Key key, Vector2 value) { self.SetTextureScale(IdOf(key), value); })
        .Method("SetTextureOffset",
                [](Material& self, Key key, Vector2 value) { self.SetTextureOffset(IdOf(key), value); });
    // These take no self: they write to the one ShaderGlobals object instead of to a material.
    shader.Function("SetGlobalFloat", [](Key key, float value) { ShaderGlobals::Get().SetFloat(IdOf(key), value); })
        .Function("SetGlobalVector", [](Key key, Vector4 value) { ShaderGlobals::Get().SetVector(IdOf(key), value); })
        .Function("SetGlobalColor", [](Key key, Color value) { ShaderGlobals::Get().SetColor(IdOf(key), value); });
}

void BindMaterials(lua::State& state) {
    // Both classes are kept in named variables because AddPropertyRows adds to them by reference
    // further down.
    lua::Class<Shader, Object> shader(state, "OrvelEngine.Shader");
    // PropertyToID lets a script resolve a name once and pass the id from then on.
    shader.Function<&Shader::Find>("Find").Function<&PropertyToId>("PropertyToID");

    lua::Class<Material, Object> material(state, "OrvelEngine.Material");
    // New makes a material from a shader, or clones one when given a material. The color property
    // goes through GetColor and SetColor with a built-in id, so it shares its value with calls
    // that pass that id as the key.
    material.Function("New", [](Shader& source) { return MakeRef<Material>(&source); })
        .Function("New", [](Material& source) { return source.Clone(); })
        .Property<&Material::GetShader, &Material::SetShader>("shader")
        .Property<&Material::GetRenderQueue, &Material::SetRenderQueue>("renderQueue")
        .Property<&Material::GetMainTexture, &Material::SetMainTexture>("mainTexture")
        .Property(
            "color", [](Material& self) { return self.GetColor(BuiltinIds::Get().color); },
            [](Material& self, Color value) { self.SetColor(BuiltinIds::Get().color, value); })
        .Method<&Material::EnableKeyword>("EnableKeyword")
        .Method<&Material::DisableKeyword>("DisableKeyword")
        .Method<&Material::IsKeywordEnabled>("IsKeywordEnabled");
    // Each call registers the whole set for one key type; without one of the two, scripts would
    // lose that way of naming a property.
    AddPropertyRows<PropertyId>(material, shader);
    AddPropertyRows<std::string_view>(material, shader);
}

void BindDeviceFacts(lua::State& state) {
    // The lambdas ask for the caps when a script reads the property, so nothing is fixed at the
    // time of binding.
    lua::Library(state, "OrvelEngine.SystemInfo")
        .StaticProperty("graphicsDeviceName", [] { return Graphics::GetCaps().deviceName; })
        .StaticProperty("graphicsDeviceVendor", [] { return Graphics::GetCaps().deviceVendor; })
        .StaticProperty("graphicsDeviceVersion", [] { return Graphics::GetCaps().deviceVersion; })
        .StaticProperty("maxTextureSize", [] { return Graphics::GetCaps().maxTextureSize; })
        .StaticProperty("supportsComputeShaders", [] { return Graphics::GetCaps().supportsComputeShaders; })
        .Function("SupportsTextureFormat", [](TextureFormat format) { return IsFormatSupported(format); })
        .Function("SupportsRenderTextureFormat", [](RenderTextureFormat format) { return IsFormatSupported(format); });
}

}  // namespace

// The one function here with external linkage; the binders it calls are local to this source.
void BindHostGraphics(lua::State& state) {
    BindTextures(state);
    BindMaterials(state);
    BindDeviceFacts(state);
}

}  // namespace skiff
