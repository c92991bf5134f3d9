#include <array>

#include "harness.h"
#include "host/base/files.h"
#include "host/base/unicode.h"
#include "host/font/text_generator.h"

namespace skiff::bench {
namespace {

constexpr int kCharacters = 500;
constexpr int kLayoutsPerRun = 1000;
constexpr int kRuns = 21;
constexpr char kFontFile[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

/// Five ideographs and a word by turns; the ideographs are all different.
std::string MakeText() {
    constexpr char16_t kFirstIdeograph = 0x4E00;
    constexpr std::array<std::u16string_view, 3> kWords = {u"gold ", u"Lv42 ", u"boss "};
    std::u16string text;
    for (std::size_t word = 0; text.size() < kCharacters; ++word) {
        for (int i = 0; i < 5; ++i) text += static_cast<char16_t>(kFirstIdeograph + text.size());
        text += kWords[word % kWords.size()];
    }
    return ToUtf8(text);
}

[[gnu::noipa]] void WriteQuads(std::span<host::TextVertex> vertices) {
    constexpr Color32 kColor(255, 255, 255);
    float x = 0;
    for (std::size_t i = 0; i < vertices.size(); i += 4, ++x) {
        vertices[i] = {{x, 1, 0}, kColor, {x, 1}};
        vertices[i + 1] = {{x + 1, 1, 0}, kColor, {x + 1, 1}};
        vertices[i + 2] = {{x + 1, 0, 0}, kColor, {x + 1, 0}};
        vertices[i + 3] = {{x, 0, 0}, kColor, {x, 0}};
    }
}

std::function<void()> Repeated(std::function<void()> work) {
    return [work = std::move(work)] {
        for (int i = 0; i < kLayoutsPerRun; ++i) work();
    };
}

const Row row("text_layout", [] {
    host::TextSettings settings;
    settings.font = MakeRef<host::Font>("bench", host::ReadFile(kFontFile).value());
    settings.color = Color::White();
    settings.fontSize = 20;
    settings.lineSpacing = 1;
    settings.richText = true;
    settings.extents = {600, 600};

    const std::string text = MakeText();
    host::TextGenerator generator;
    const auto layOut = [&] {
        generator.Invalidate();
        generator.Populate(text, settings);
    };
    layOut();
    std::vector<host::TextVertex> vertices(generator.GetVertices().size());
    // Both are plain computation on this thread, timed by its processor time: on a busy machine the longer layout
    // would otherwise lose its processor more often than the short floor, which doubled the ratio.
    Figure figure =
        MedianMillisecondsInTurns(kRuns, Repeated(layOut), Repeated([&] { WriteQuads(vertices); }), Clock::Thread);
    constexpr double kMicrosecondsEach = 1000.0 / kLayoutsPerRun;
    figure.ours *= kMicrosecondsEach;
    figure.floor *= kMicrosecondsEach;
    figure.unit = "us";
    return figure;
});

}  // namespace
}  // namespace skiff::bench
