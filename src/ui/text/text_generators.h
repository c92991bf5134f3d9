#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/native_string.h"
#include "host/font/text_generator.h"
#include "ui/canvas/graphic_mesh.h"

namespace skiff {

/// A pooled generator. A shared one serves all texts of one content and one set of settings, and remembers what it has
/// worked out for them.
class RGUITextGenerator final : public host::TextGenerator {
public:
    struct MeshVertices {
        /// In a scratch list that the next call overwrites.
        std::span<const RGUIVertex> vertices;
        /// Equal ids mean equal vertices; 0 tells nothing.
        int verticesId = 0;
    };

    /// The layout, in the form that meshes take.
    MeshVertices GetMeshVertices(float unitsPerPixel);
    /// Whether `GetMeshVertices` gives an id, under which meshes of its texts may be shared.
    bool KeepsMeshVertices() const;
    float GetPreferredWidth(std::string_view text, const host::TextSettings& settings);
    float GetPreferredHeight(std::string_view text, const host::TextSettings& settings);

private:
    friend class RGUITextGenerators;

    static constexpr float kNotMeasured = -1;
    static constexpr float kInUse = -1;

    void Forget();

    int refCount = 0;
    bool isShared = false;
    // Of a shared one.
    /// The key of its group, which lives as long as the group holds it.
    const RString* key = nullptr;
    /// The next variant of its text.
    RGUITextGenerator* nextVariant = nullptr;
    /// Shared with the other generators made for the same settings: the texts of one label style leave thousands
    /// waiting at once.
    const host::TextSettings* keySettings = nullptr;
    /// When its last user let go, or `kInUse` since it was taken. Not 0 for in use, as frame time 0 is a time.
    float lastReleaseTime = kInUse;
    /// The scale that the first user of a shared layout asked for, which all of its users get.
    float keptUnitsPerPixel = 0;
    int verticesId = 0;
    float preferredWidth = kNotMeasured;
    float preferredHeight = kNotMeasured;
    /// Which of the releases it was idle since, the last time.
    uint32_t idleSince = 0;
};

/// Hands out the generators of texts, and keeps a shared one for a while after its last user.
class RGUITextGenerators {
public:
    static inline int totalGeneratorCount = 0;
    /// Those in use, and shared ones that linger.
    static inline int usingGeneratorCount = 0;
    /// Shared generators keep the layouts of the last so many that went idle; the one before gives its layout back.
    static constexpr int kIdleLayoutsKept = 256;

    static void Initialize();
    /// Recycles a few of the shared generators that have been idle for long.
    static void Update();
    static void OnGameStop();

    /// Never null. It is private without `isUseCached`, and when the text is cached with too many other settings.
    static RGUITextGenerator* GetGenerator(const RString& text, const host::TextSettings& settings, bool isUseCached);
    /// Null is ignored.
    static void ReleaseGenerator(RGUITextGenerator* generator);
    /// Drops what the shared generators remember, as its uv are no longer right.
    static void OnRebuildForFont();

    /// A copy of the settings, shared by whoever keeps settings equal to them, shared generators among them. Forget
    /// each once; null is ignored.
    static const host::TextSettings* KeepSettings(const host::TextSettings& settings);
    static void ForgetSettings(const host::TextSettings* settings);

private:
    static RGUITextGenerator* InternalCreateTextGenerator();
    static void InternalReleaseTextGenerator(RGUITextGenerator& generator);
    static void Unshare(RGUITextGenerator& generator);
};

}  // namespace skiff
