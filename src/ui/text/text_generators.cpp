#include "ui/text/text_generators.h"

#include <algorithm>
#include <array>
#include <bit>
#include <list>
#include <unordered_map>

#include "core/containers/object_pool.h"
#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "loading/cache/memory_pressure.h"
#include "object/com_core.h"

namespace skiff {
namespace {

constexpr std::size_t kMaxVariantsOfText = 6;
/// The vertices of longer texts are not kept.
constexpr std::size_t kLongestKeptText = 127;
/// By memory capacity.
constexpr float kIdleSeconds[] = {30, 60, 120, 130};
// The work of one frame, in visits.
constexpr int kUpdateBudget = 20;
constexpr int kReleaseCost = 4;

/// The same values, with a NaN the same as itself, so that the settings kept for a generator are those it was made for.
/// Fonts are the same by identity, destroyed or not, as a key must not change.
bool IsSame(float a, float b) {
    return a == b || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool IsSame(Vector2 a, Vector2 b) {
    return IsSame(a.x, b.x) && IsSame(a.y, b.y);
}

struct SameSettings {
    bool operator()(const host::TextSettings& a, const host::TextSettings& b) const {
        static_assert(sizeof(host::TextSettings) == 80, "compare the new fields here too");
        return a.font.IsSameObject(b.font) && IsSame(a.color.r, b.color.r) && IsSame(a.color.g, b.color.g) &&
               IsSame(a.color.b, b.color.b) && IsSame(a.color.a, b.color.a) && a.fontSize == b.fontSize &&
               IsSame(a.lineSpacing, b.lineSpacing) && a.richText == b.richText &&
               IsSame(a.scaleFactor, b.scaleFactor) && a.fontStyle == b.fontStyle && a.anchor == b.anchor &&
               a.alignByGeometry == b.alignByGeometry && a.bestFit == b.bestFit && a.minSize == b.minSize &&
               a.maxSize == b.maxSize && a.updateBounds == b.updateBounds && a.verticalOverflow == b.verticalOverflow &&
               a.horizontalOverflow == b.horizontalOverflow && IsSame(a.extents, b.extents) &&
               IsSame(a.pivot, b.pivot) && a.generateOutOfBounds == b.generateOutOfBounds;
    }
};

struct SettingsHash {
    std::size_t operator()(const host::TextSettings& settings) const {
        std::size_t hash = settings.font.Hash();
        const auto add = [&hash](uint32_t value) { hash = hash * 31 + value; };
        // Both zeros are the same.
        const auto addFloat = [&add](float value) { add(value == 0 ? 0 : std::bit_cast<uint32_t>(value)); };
        for (const float value :
             {settings.color.r, settings.color.g, settings.color.b, settings.color.a, settings.lineSpacing,
              settings.scaleFactor, settings.extents.x, settings.extents.y, settings.pivot.x, settings.pivot.y}) {
            addFloat(value);
        }
        add(static_cast<uint32_t>(settings.fontSize));
        add(static_cast<uint32_t>(settings.minSize));
        add(static_cast<uint32_t>(settings.maxSize));
        add(static_cast<uint32_t>(settings.fontStyle) << 16 | static_cast<uint32_t>(settings.anchor) << 8 |
            static_cast<uint32_t>(settings.verticalOverflow) << 4 | static_cast<uint32_t>(settings.horizontalOverflow));
        add(settings.richText | settings.alignByGeometry << 1 | settings.bestFit << 2 | settings.updateBounds << 3 |
            settings.generateOutOfBounds << 4);
        return hash;
    }
};

struct State {
    ObjectPool<RGUITextGenerator> generatorPool;
    /// The settings of the shared generators and of the texts that take them, each once, with the count of keepers.
    std::unordered_map<host::TextSettings, int, SettingsHash, SameSettings> keptSettings;
    /// The first of the variants of each text, which lead on to the others in the order they were made.
    std::unordered_map<RString, RGUITextGenerator*> generatorGroupDic;
    /// Every shared generator, and the one that `Update` looks at next.
    std::list<RGUITextGenerator*> waitReleaseList;
    std::list<RGUITextGenerator*>::iterator releaseIter = waitReleaseList.end();
    float releaseTime = kIdleSeconds[ToUnderlying(MemoryCapacity::Low)];
    std::vector<RGUIVertex> globalVertices;
    int incVerticesId = 0;
    /// Shared generators as they went idle, and the count of releases at the time, oldest next.
    std::array<std::pair<RGUITextGenerator*, uint32_t>, RGUITextGenerators::kIdleLayoutsKept> idleLayouts{};
    std::size_t oldestIdleLayout = 0;
    uint32_t releaseCount = 0;
} state;

void CopyVertexs(std::span<const host::TextVertex> from, float unitsPerPixel, std::vector<RGUIVertex>& to) {
    to.resize(from.size());
    RGUIGraphicMesh::ConvertTextVertices(from, unitsPerPixel, to.data());
}

bool IsApproximately(Vector2 a, Vector2 b) {
    return Approximately(a.x, b.x) && Approximately(a.y, b.y);
}

/// Whether texts may share a layout: sizes and switches exactly, the font by identity, and floats to within a
/// millionth of the larger one, so that settings worked out in two ways still meet.
bool IsEqualSetting(const host::TextSettings& a, const host::TextSettings& b) {
    return a.fontSize == b.fontSize && a.minSize == b.minSize && a.maxSize == b.maxSize && a.fontStyle == b.fontStyle &&
           a.anchor == b.anchor && a.horizontalOverflow == b.horizontalOverflow &&
           a.verticalOverflow == b.verticalOverflow && a.richText == b.richText &&
           a.alignByGeometry == b.alignByGeometry && a.bestFit == b.bestFit && a.updateBounds == b.updateBounds &&
           a.generateOutOfBounds == b.generateOutOfBounds && a.font == b.font &&
           IsApproximately(a.extents, b.extents) && IsApproximately(a.pivot, b.pivot) &&
           Approximately(a.color.r, b.color.r) && Approximately(a.color.g, b.color.g) &&
           Approximately(a.color.b, b.color.b) && Approximately(a.color.a, b.color.a) &&
           Approximately(a.scaleFactor, b.scaleFactor) && Approximately(a.lineSpacing, b.lineSpacing);
}

}  // namespace

RGUITextGenerator::MeshVertices RGUITextGenerator::GetMeshVertices(float unitsPerPixel) {
    if (!KeepsMeshVertices()) {
        CopyVertexs(GetVertices(), unitsPerPixel, state.globalVertices);
        return {state.globalVertices};
    }
    // An empty layout keeps no id: each call hands out a new one.
    if (verticesId == 0 || GetVertices().empty()) {
        verticesId = ++state.incVerticesId;
        keptUnitsPerPixel = unitsPerPixel;
        // A shared generator is kept for minutes after its last user, and thousands of them may wait at once: each
        // keeps its layout's own quads, half the size of the vertices made from them, which take a moment to make
        // again.
        TrimVertices();
    }
    CopyVertexs(GetVertices(), keptUnitsPerPixel, state.globalVertices);
    return {state.globalVertices, verticesId};
}

bool RGUITextGenerator::KeepsMeshVertices() const {
    // There is one more character than the text has, for its end.
    return isShared && GetCharacters().size() <= kLongestKeptText + 1;
}

float RGUITextGenerator::GetPreferredWidth(std::string_view text, const host::TextSettings& settings) {
    if (!isShared || preferredWidth < 0) preferredWidth = TextGenerator::GetPreferredWidth(text, settings);
    return preferredWidth;
}

float RGUITextGenerator::GetPreferredHeight(std::string_view text, const host::TextSettings& settings) {
    if (!isShared || preferredHeight < 0) preferredHeight = TextGenerator::GetPreferredHeight(text, settings);
    return preferredHeight;
}

void RGUITextGenerator::Forget() {
    Invalidate();
    verticesId = 0;
    preferredWidth = preferredHeight = kNotMeasured;
}

void RGUITextGenerators::Initialize() {
    state.releaseTime = kIdleSeconds[ToUnderlying(WebGLMemory::memoryCapacity)];
}

RGUITextGenerator* RGUITextGenerators::GetGenerator(const RString& text, const host::TextSettings& settings,
                                                    bool isUseCached) {
    if (!isUseCached) return InternalCreateTextGenerator();
    const auto group = state.generatorGroupDic.try_emplace(text).first;
    RGUITextGenerator** end = &group->second;
    std::size_t variants = 0;
    for (; *end; end = &(*end)->nextVariant, ++variants) {
        RGUITextGenerator* generator = *end;
        if (!IsEqualSetting(*generator->keySettings, settings)) continue;
        ++generator->refCount;
        generator->lastReleaseTime = RGUITextGenerator::kInUse;
        return generator;
    }
    RGUITextGenerator* generator = InternalCreateTextGenerator();
    if (variants < kMaxVariantsOfText) {
        generator->isShared = true;
        generator->lastReleaseTime = RGUITextGenerator::kInUse;
        generator->key = &group->first;
        generator->keySettings = KeepSettings(settings);
        *end = generator;
        state.waitReleaseList.push_back(generator);
    }
    return generator;
}

void RGUITextGenerators::ReleaseGenerator(RGUITextGenerator* generator) {
    if (!generator) return;
    const int users = --generator->refCount;
    if (users < 0) return Log::Error("[RGUITextGenerator] ReleaseGenerator BigBug!!!, 引用计数小于0, {0}", users);
    if (users > 0) return;
    if (!generator->isShared) return InternalReleaseTextGenerator(*generator);
    generator->lastReleaseTime = SRPTime::GetFrameTime();
    // A text that changes often leaves idle layouts behind by the thousand, each for minutes, while its meshes keep
    // what they were drawn from. The last few hundred stay, for a label that goes back and forth between a few texts;
    // an older one that nobody took since gives its layout back, and a later user lays the text out again under the
    // same vertices id, so what it draws stays under the mesh that its twins share.
    generator->idleSince = ++state.releaseCount;
    const auto [oldest, idleSince] =
        std::exchange(state.idleLayouts[state.oldestIdleLayout], {generator, generator->idleSince});
    state.oldestIdleLayout = (state.oldestIdleLayout + 1) % state.idleLayouts.size();
    if (oldest && oldest->isShared && oldest->refCount == 0 && oldest->idleSince == idleSince) oldest->DropLayout();
}

const host::TextSettings* RGUITextGenerators::KeepSettings(const host::TextSettings& settings) {
    const auto kept = state.keptSettings.try_emplace(settings, 0).first;
    ++kept->second;
    return &kept->first;
}

void RGUITextGenerators::ForgetSettings(const host::TextSettings* settings) {
    if (!settings) return;
    const auto kept = state.keptSettings.find(*settings);
    if (--kept->second == 0) state.keptSettings.erase(kept);
}

void RGUITextGenerators::OnRebuildForFont() {
    for (RGUITextGenerator* generator : state.waitReleaseList) generator->Forget();
}

void RGUITextGenerators::Update() {
    std::list<RGUITextGenerator*>& list = state.waitReleaseList;
    if (state.releaseIter == list.end()) state.releaseIter = list.begin();
    const float now = SRPTime::GetFrameTime();
    for (int budget = kUpdateBudget; budget >= 0 && state.releaseIter != list.end();) {
        RGUITextGenerator& generator = **state.releaseIter;
        if (generator.refCount == 0 && generator.lastReleaseTime != RGUITextGenerator::kInUse &&
            now - generator.lastReleaseTime >= state.releaseTime) {
            state.releaseIter = list.erase(state.releaseIter);
            Unshare(generator);
            budget -= kReleaseCost;
        } else {
            ++state.releaseIter;
            --budget;
        }
    }
}

void RGUITextGenerators::OnGameStop() {
    for (RGUITextGenerator* generator : state.waitReleaseList) Unshare(*generator);
    state.waitReleaseList.clear();
    state.releaseIter = state.waitReleaseList.end();
    state.idleLayouts = {};
    state.generatorPool.Clear();
    totalGeneratorCount = usingGeneratorCount;
}

RGUITextGenerator* RGUITextGenerators::InternalCreateTextGenerator() {
    totalGeneratorCount = std::max(totalGeneratorCount, ++usingGeneratorCount);
    RGUITextGenerator* generator = state.generatorPool.Get();
    generator->refCount = 1;
    return generator;
}

void RGUITextGenerators::InternalReleaseTextGenerator(RGUITextGenerator& generator) {
    --usingGeneratorCount;
    generator.Forget();
    state.generatorPool.Release(&generator);
}

/// One that is still in use goes back to the pool with its last user.
void RGUITextGenerators::Unshare(RGUITextGenerator& generator) {
    const auto group = state.generatorGroupDic.find(*generator.key);
    RGUITextGenerator** link = &group->second;
    while (*link != &generator) link = &(*link)->nextVariant;
    *link = std::exchange(generator.nextVariant, nullptr);
    if (!group->second) state.generatorGroupDic.erase(group);
    generator.isShared = false;
    generator.key = nullptr;
    ForgetSettings(std::exchange(generator.keySettings, nullptr));
    if (generator.refCount <= 0) InternalReleaseTextGenerator(generator);
}

}  // namespace skiff
