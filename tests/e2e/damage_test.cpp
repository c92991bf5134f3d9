// Feeds the client damaged content. The sanitizers judge its memory; --gtest_random_seed=N tries other damage.

#include <random>

#include "app/game_root.h"
#include "assets/host_prefab_pools.h"
#include "core/game_engine_state.h"
#include "core/player_prefs_hooks.h"
#include "core/streams/mem_stream.h"
#include "core/streams/memory_stream_utility.h"
#include "e2e/varied_content.h"
#include "host/base/files.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/bundle_cache.h"
#include "loading/init_config.h"
#include "loading/native_data/container.h"
#include "pack/package.h"
#include "render/pipeline/post/volume_components.h"
#include "support/allocations.h"
#include "support/game/game.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/sdf/sdf_font.h"

namespace skiff::test {
namespace {

/// A header may honestly announce this much, and nothing else comes near it.
constexpr int64_t kLargestAllocation = MemoryStreamUtility::kDecompressSizeLimit + (1 << 20);
/// Some requests go on retrying for as long as their file is damaged.
constexpr int kMaxLoadFrames = 120;
constexpr int kShownFrames = 10;
/// The distance fields are asked for this long after the game scene is entered.
constexpr float kSdfDelaySeconds = 6.5f;
/// The rare characters' fields are fetched only for a player above level 10.
constexpr int kRareFontLevel = 11;

class Vandal {
public:
    /// Cuts the bytes short, or changes some among the first `reach` in a way that counts, offsets and floats mind.
    void Damage(Bytes& bytes, std::size_t reach = SIZE_MAX) {
        constexpr uint32_t kExtremes[] = {0,          1,          0x7f,       0xff,       0x7fff,
                                          0x8000,     0xffff,     0x10000,    0x3fffffff, 0x40000000,
                                          0x7f7fffff, 0x7f800000, 0x7fffffff, 0x80000000, 0xffffffff};
        constexpr std::size_t kHeaderSize = 48;
        if (bytes.empty()) return;
        if (Below(8) == 0) return bytes.resize(Below(bytes.size()));
        do {
            const std::size_t at = Below(std::min({bytes.size(), reach, Below(4) == 0 ? kHeaderSize : SIZE_MAX}));
            const uint32_t extreme = kExtremes[Below(std::size(kExtremes))];
            switch (Below(4)) {
                case 0: bytes[at] ^= 1 << Below(8); break;
                case 1: bytes[at] += Below(2) ? 1 : -1; break;
                case 2: bytes[at] = Below(256); break;
                default:
                    std::memcpy(&bytes[at], &extreme,
                                std::min<std::size_t>(Below(2) ? 4 : 2, std::min(bytes.size(), reach) - at));
            }
        } while (Below(3) == 0);
    }

    std::size_t Below(std::size_t count) { return random() % count; }

private:
    std::mt19937 random{static_cast<unsigned>(GTEST_FLAG_GET(random_seed))};
};

Bytes Unpack(ByteSpan container) {
    Bytes payload(ReadContainerHeader(container).decompressSize);
    EXPECT_TRUE(
        MemoryStreamUtility::DecompressExactly(container.subspan(MemoryStreamUtility::LzmaHeadByteSize), payload));
    return payload;
}

void DamageAnywhere(Vandal& vandal, Bytes& bytes) {
    vandal.Damage(bytes);
}

void DamagePayload(Vandal& vandal, Bytes& container) {
    Bytes payload = Unpack(container);
    vandal.Damage(payload);
    container = pack::WriteContainer(payload);
}

/// Bytecode is spared: it is code, which the client trusts once its digest is right.
void DamageScriptTable(Vandal& vandal, Bytes& bundle) {
    vandal.Damage(bundle, sizeof(int) + MemStream(bundle).ReadInt());
}

void LoadWhatScriptsCannot() {
    for (int copy = 0; copy < kCopyCount; ++copy) {
        RGUIAssetBundle* bundle = WebGLBundleCache::PeekAssetBundle(Format("host/{0}", copy));
        if (!bundle) continue;
        bundle->LoadAsset("plain.prefab", &kPrefabType);
        bundle->LoadAsset("look.asset", &PostProfile::kAssetType);
    }
}

struct Target {
    std::string_view name;
    /// How the names of its pieces begin: see `Package::filter`.
    std::vector<std::string_view> pieces;
    /// Each piece is damaged in one start of so many. It is high where damage ends the start and hides other damage.
    int odds = 1;
    void (*damage)(Vandal&, Bytes&) = DamageAnywhere;
    /// Whether the game has distance-field fonts, which are slow to pack.
    bool hasDistanceFields = false;
};

const std::string kSdfSection = Format("section/{0}", ToUnderlying(pack::Section::SdfFont));

const Target kTargets[] = {
    {"Tables", {"section/"}, 10},
    {"SettingsAndLanguages", {"native/misc/", "file/langpackages/"}, 2},
    {"ShaderBundle", {"host/shaders/"}, 4},
    {"HostAssets", {"host/host/"}},
    {"TexturesAndAtlases", {"native/skins/", "native/uis/"}},
    {"Meshes", {"native/meshes/"}},
    {"UiData", {"file/rguis/"}},
    {"ScriptBundles", {"file/lua/game_ab"}, 1, DamageScriptTable},
    {"ContainerPayloads", {"file/lzmas/"}, 1, DamagePayload},
    {"Envelopes", {"file/lzmas/", "file/host/", "file/meshes/1", "file/rguis/rgui_views_1"}},
    {"BuiltinResources", {"resource/"}, 4},
    {"EmojiAndDistanceFields",
     {"native/misc/bundle/emoji.txt", "native/uis/emoji_atlas/", "native/uis/sdffont/", kSdfSection},
     2,
     DamageAnywhere,
     true},
};

void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

class DamagedContent : public testing::Test {
protected:
    explicit DamagedContent(bool hasDistanceFields = true) : hasDistanceFields(hasDistanceFields) {
        WriteVariedContent(game, hasDistanceFields);
        game.Generate([this](pack::Package& package) {
            if (filter) package.filter = filter;
        });
        game.Set("isUseLanguage", "true").Boot();
        SRPPlayerPrefs::SetInt("UseLanguage", 1);
        TakeLargestAllocation();
    }

    /// Publishes the game anew, and has the client start again and ask for all of it. Gives what it did not get.
    std::string Play() {
        game.Pack();
        game.log.Clear();
        game.GetRoot().Restart();
        if (!game.TryBoot() || !GameRoot::HasEntryScriptSucceeded()) return "a start";
        int frames = 0;
        const int maxFrames = filter ? kMaxLoadFrames : kIntMax;
        EXPECT_TRUE(game.Await([&] {
            if (host::Http::GetRunningCount() == 0) ++frames;
            return game.Eval("pending") == "0" || frames > maxFrames;
        }));
        if (hasDistanceFields) LoadDistanceFields(maxFrames);
        for (int frame = 0; frame < kShownFrames; ++frame) {
            EXPECT_TRUE(game.Await([] { return host::Http::GetRunningCount() == 0; }));
            StepFrames();
        }
        LoadWhatScriptsCannot();
        std::string missing = game.Eval("table.concat(failed, ' ')");
        const auto expect = [&](bool isThere, std::string_view name) {
            if (!isThere) missing += Format("{0}{1}", missing.empty() ? "" : " ", name);
        };
        expect(RGUIEmojiTexts::HasTexture(), "emoji");
        if (hasDistanceFields) {
            expect(RGUISdfFont::IsSdfFontValid(), "distance fields");
            expect(RGUISdfFont::currentSdfRareFont && RGUISdfFont::currentSdfRareFont->IsValid(),
                   "rare distance fields");
        }
        return missing;
    }

    /// As a player who enters the game scene at a high level: the common fields come after a delay, and the rare ones
    /// once a text needs them.
    void LoadDistanceFields(int maxFrames) {
        const int level = std::exchange(gameEngineState.roleLevel, kRareFontLevel);
        RGUIFonts::OnEnterGameScene();
        // In the longest frames that the clock allows, which is quicker than frames of the usual length.
        for (double passed = 0; passed < kSdfDelaySeconds; passed += host::Time::kMaximumDeltaTime) {
            host::Clock::Advance(host::Time::kMaximumDeltaTime - kFrameSeconds);
            StepFrames();
        }
        int frames = 0;
        EXPECT_TRUE(game.Await([&] {
            if (host::Http::GetRunningCount() == 0) ++frames;
            return !RGUIFonts::IsLoading() || frames > maxFrames;
        }));
        gameEngineState.roleLevel = level;
    }

    void TearDown() override {
        filter = nullptr;
        EXPECT_LT(TakeLargestAllocation(), kLargestAllocation);
        EXPECT_EQ(Play(), "") << "whole content must work again";
    }

    const bool hasDistanceFields;
    Game game{{64, 48}};
    Vandal vandal;
    decltype(pack::Package::filter) filter;
};

class DamagedPieces : public DamagedContent, public testing::WithParamInterface<Target> {
protected:
    DamagedPieces() : DamagedContent(GetParam().hasDistanceFields) {}
};

TEST_P(DamagedPieces, DoNoHarm) {
    constexpr int kStarts = 16;
    const Target& target = GetParam();
    int damagedCount = 0;
    filter = [&](std::string_view piece, Bytes& bytes) {
        const auto isPrefix = [&](std::string_view prefix) { return piece.starts_with(prefix); };
        if (std::ranges::none_of(target.pieces, isPrefix) || vandal.Below(target.odds) != 0) return;
        target.damage(vandal, bytes);
        ++damagedCount;
    };
    for (int start = 0; start < kStarts; ++start) Play();
    EXPECT_GE(damagedCount, kStarts / 2);
}

INSTANTIATE_TEST_SUITE_P(Readers, DamagedPieces, testing::ValuesIn(kTargets), testing::PrintToStringParamName());

/// A start shows what comes of tables that were accepted, but is too slow to try many. This tries the readers alone:
/// each test damages every fourth section of the init config, from its own first one, so that the four run side by
/// side.
constexpr int kSectionShares = 4;

class DamagedSections : public DamagedContent, public testing::WithParamInterface<int> {};

TEST_P(DamagedSections, OfTheInitConfigAreEachReadOrRefused) {
    constexpr int kTriesPerSection = 150;
    const Bytes payload = Unpack(*host::ReadFile(game.GetCdnFolder() + "/" + game.FindPublished("lzmas/initcfg")));
    const std::vector<Section> sections = MemStream(payload).ReadSectionTable();
    game.GetRoot().Restart();
    StepFrames(3);

    for (size_t index = GetParam(); index < sections.size(); index += kSectionShares) {
        const Section& victim = sections[index];
        // A table whose damage costs only its own entries keeps the start going, and says so in the log instead.
        int noticedCount = 0, refusedCount = 0;
        for (int attempt = 0; attempt < kTriesPerSection && victim.size > 0; ++attempt) {
            game.log.Clear();
            pack::SectionTable table;
            for (const Section& section : sections) {
                Bytes bytes(payload.begin() + section.offset, payload.begin() + section.offset + section.size);
                if (&section == &victim) vandal.Damage(bytes);
                table.Add(section.type, bytes);
            }
            const Bytes file = pack::WriteContainer(table.Write());
            NativeArray<uint8_t> download = AllocateBytes(std::ssize(file), NativeMems::MemTag::Unknown);
            std::ranges::copy(file, download.data());
            const bool isRefused =
                !WebGLInitCfgLzmaBundle::ReadLzma("lzmas/damaged", "0", WebGLNativeData(std::move(download)), "");
            refusedCount += isRefused;
            noticedCount += isRefused || game.log.Has("数据已损坏") || game.log.Has("反序列化失败");
        }
        EXPECT_TRUE(victim.size == 0 || noticedCount > 0)
            << "damage to section " << victim.type << " is never refused nor reported";
        // A damaged walk-grid table costs its own grids, never the start.
        EXPECT_TRUE(victim.type != ToUnderlying(pack::Section::RSceneLogicDatas) || refusedCount == 0);
        game.log.Clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, DamagedSections, testing::Range(0, kSectionShares));

}  // namespace
}  // namespace skiff::test
