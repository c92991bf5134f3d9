#pragma once

#include <GLES3/gl32.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "host/gfx/material.h"

namespace skiff::host {

/// Where a draw finds its values: the block, then the material, then the globals.
struct PropertySources {
    const PropertyValue* Find(PropertyId id) const {
        const PropertyValue* value = block ? block->Find(id) : nullptr;
        if (!value && material) value = material->Find(id);
        return value ? value : globals.Find(id);
    }
    /// Passes over unset and destroyed textures, and tries the shader's default before the global.
    Texture* FindTexture(PropertyId id) const;

    /// What the value of `id` is found from: the versions of the block and the material where they have it, and the
    /// global's stamp. Two equal stamps find the same value, texture and buffer.
    struct Stamp {
        uint64_t block = 0, material = 0, global = 0;
        bool operator==(const Stamp&) const = default;
    };
    /// The value and the stamp it is found through, with one lookup in each source: a draw asks for both of every
    /// slot whose material part changed, which is most slots when its draws take turns among materials.
    const PropertyValue* Find(PropertyId id, Stamp& stamp) const {
        const PropertyValue* blockValue = block ? block->Find(id) : nullptr;
        const PropertyValue* materialValue = material ? material->Find(id) : nullptr;
        stamp = {blockValue ? block->GetVersion() : 0, materialValue ? material->GetPropertyVersion() : 0,
                 globals.GetStamp(id)};
        if (blockValue) return blockValue;
        return materialValue ? materialValue : globals.Find(id);
    }
    /// `FindTexture`, and the stamp as `Find` gives it.
    Texture* FindTexture(PropertyId id, Stamp& stamp) const;

    const Shader& shader;
    const Material* material;
    const PropertyBlock* block;
    const ShaderGlobals& globals = ShaderGlobals::Get();
};

/// One compiled variant of a pass. Names are looked up when it is linked; a draw only walks its tables.
class Program {
public:
    /// Null, after logging the file and line at fault, when the variant does not compile.
    static std::unique_ptr<Program> Compile(const ShaderSource& source, const ShaderPass& pass, uint64_t keywordMask);

    explicit Program(GLuint name);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    /// Whether its vertex stage reads the draw's offsets (`aDrawOffsets`).
    bool ReadsDrawOffsets() const { return readsDrawOffsets; }
    /// Makes it the current program and gives it the values that have changed.
    void Use(const PropertySources& sources, const Matrix4x4& objectToWorld);
    /// A resolved state, which lasts until the next is resolved, and its identity: every state that is given one
    /// identity other than 0, by any program, is the same.
    struct ResolvedState {
        const RenderState& state;
        uint64_t identity;
    };
    /// The fixed-function state of `pass`, the one it was compiled from, with the values that the sources give the
    /// pass's state properties. A draw without a block whose material holds the values of the last one's, and whose
    /// globals kept their stamps, is given what that one resolved, with its identity.
    ResolvedState ResolveState(const ShaderPass& pass, const PropertySources& sources);

private:
    using Stamp = PropertySources::Stamp;
    /// Nothing was found through it yet.
    static constexpr Stamp kUnseen{~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};

    struct Uniform {
        enum class Origin { Property, ScaleOffset, TexelSize, ObjectToWorld, WorldToObject };

        /// For a texel size, the texture's id.
        PropertyId id;
        Origin origin;
        GLint location;
        GLenum type;
        int rowsPerElement;
        /// The rows that GL holds for it, of which the leading `knownRows` are known to be there.
        std::vector<Vector4> rows;
        std::size_t knownRows = rows.size();
        /// Where they came from.
        Stamp sent = kUnseen;
    };
    /// A sampler, or the image of a kernel.
    struct TextureSlot {
        PropertyId id;
        int unit;
        TextureDimension dimension;
        bool isImage;
        Stamp found = kUnseen;
        /// What the sources gave when they were last asked; the stamp keeps it from being freed meanwhile.
        Texture* texture = nullptr;
    };
    /// A buffer range as a block's value gives it.
    struct Range {
        const GpuBuffer* buffer = nullptr;
        int byteOffset = 0, byteSize = 0;
    };
    struct Block {
        PropertyId id;
        GLenum target;
        int binding;
        int byteSize;
        Stamp found = kUnseen;
        Range range;
    };

    /// Which of the slots, uniforms then textures then blocks, a material holds a value for: one bit each.
    using SlotMask = uint64_t;
    static constexpr std::size_t kMaskedSlots = 64;
    /// The leading texture slots, which a scene's materials fill, whose textures are kept with the masks.
    static constexpr std::size_t kKeptTextures = 2;
    /// Masks of the materials drawn with it, by version: two materials of one version hold the same values. With them,
    /// for each leading sampler that the material holds, the texture found through it (its own, else the shader's
    /// default), or null where the global decides: a switch between materials drawn before then reads neither material.
    /// A drawn material holds its textures, a shader's defaults live as long as its programs, and a deletion makes
    /// them be found again.
    struct HeldSlots {
        uint64_t materialVersion = 0;
        SlotMask mask = 0;
        uint64_t deletionCount = 0;
        std::array<Texture*, kKeptTextures> textures{};
    };
    static constexpr std::size_t kHeldSlotEntries = 128;

    /// What the last `Use` found its values through, when there was no block. A slot that is held by neither that
    /// material nor this one, or by materials of one version, finds what it found then while its global's stamp is
    /// the same. While GL's bindings are as that draw left them, nothing need be bound again.
    struct Seen {
        uint64_t materialVersion = 0;
        SlotMask held = 0;
        uint64_t bindingVersion = 0, deletionCount = 0;
        int textureLimit = 0;
        uint64_t globalsVersion = 0;
    };

    const HeldSlots& GetHeldSlots(const Shader& shader, const Material* material, uint64_t deletionCount);
    /// The slots that every draw gives anew whatever it found: uniforms that are not plain properties, and images.
    void FindEveryDrawSlots();
    void FindUniforms();
    void AddUniform(std::string_view uniformName, GLint location, GLenum type, int count);
    void FindUniformBlocks();
    void FindStorageBlocks();
    static void Update(Uniform& uniform, const PropertySources& sources, const Matrix4x4& objectToWorld);
    static void Send(Uniform& uniform, const void* rows, std::size_t rowCount);
    static void Bind(const TextureSlot& slot, Texture* texture);
    static void Bind(const Block& block, const Range& range);

    GLuint name;
    bool readsDrawOffsets = false;
    std::vector<Uniform> uniforms;
    std::vector<TextureSlot> textures;
    std::vector<Block> blocks;
    /// A draw without a block resolves its state once for each material version, and again only once a global that
    /// the pass's state properties name has changed since. A scene's draws take turns among a few dozen materials of
    /// one program, which mostly resolve to one state: an entry names its state in a short list of them.
    struct ResolvedEntry {
        uint64_t materialVersion = 0;
        /// `stateGlobalChanges` when it was resolved; 0 for never.
        uint64_t globalChanges = 0;
        std::size_t valueIndex = 0;
    };
    /// Enough that the materials of a scene each keep their own entry: their versions mostly step evenly, and a
    /// multiplicative hash lays up to about a hundred such steps into separate entries.
    static constexpr int kResolvedStateBits = 8;
    static constexpr std::size_t kResolvedStateEntries = std::size_t{1} << kResolvedStateBits;
    /// Past this many different states the list starts again, and every entry is resolved anew.
    static constexpr std::size_t kMaxResolvedValues = 32;

    void NoteStateGlobals(const ShaderPass& pass, const ShaderGlobals& globals);
    /// Its place in `resolvedValues`, where an equal one is kept already.
    std::size_t KeepResolvedValue(const RenderState& state);

    /// A state of the list, and the identity that it was given when it was listed.
    struct ResolvedValue {
        RenderState state;
        uint64_t identity;
    };

    std::array<HeldSlots, kHeldSlotEntries> heldSlots{};
    std::optional<Seen> seen;
    SlotMask everyDrawSlots = 0;
    /// The context's forget count when the uniforms' records were last true.
    uint64_t uniformsKnownAt;
    /// Made when a second material is drawn with it; until then the one entry serves.
    std::unique_ptr<std::array<ResolvedEntry, kResolvedStateEntries>> resolvedStates;
    ResolvedEntry firstResolvedState;
    std::vector<ResolvedValue> resolvedValues;
    /// What was resolved for a draw with a block, which has no entry.
    RenderState unlistedState;
    /// The stamps of the globals that the state properties name, as they were when the globals' version was last
    /// `stateGlobalsCheckedAt`, and the count of the times that one of them was found changed.
    std::array<uint64_t, RenderState::kFieldCount> stateGlobalStamps{};
    uint64_t stateGlobalsCheckedAt = ~uint64_t{0};
    uint64_t stateGlobalChanges = 1;
};

}  // namespace skiff::host
