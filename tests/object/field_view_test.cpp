/*
 * Checks that ShowFields runs an item's Describe method and hands its fields to a FieldShower by
 * kind. Recorder turns each call into one text row, so a test can compare content and order
 * together. Shown offers the varied shapes, and its Describe ends by changing a member, which
 * would betray a view that worked on the item itself.
 */
#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/math/color.h"
#include "object/com_kinds.h"
#include "object/data/field_view.h"

namespace skiff::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Writes down each field as "name: value".
class Recorder final : public FieldShower {
public:
    void Bool(std::string_view name, bool value) override { Add(name, value ? "on" : "off"); }
    void Number(std::string_view name, int64_t value) override { Add(name, std::to_string(value)); }
    void Float(std::string_view name, float value) override { Add(name, Format("{0}f", value)); }
    void Floats(std::string_view name, std::span<const float> values) override {
        std::string text;
        // The space depends on text still being empty, so 3 and -4 give "3 -4" with none in front.
        for (const float value : values) text += Format("{0}{1}", text.empty() ? "" : " ", value);
        Add(name, "(" + text + ")");
    }
    void Text(std::string_view name, std::string_view text) override { Add(name, "'" + std::string(text) + "'"); }

    std::vector<std::string> rows;

private:
    void Add(std::string_view name, std::string_view value) { rows.push_back(Format("{0}: {1}", name, value)); }
};

struct Part {
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("weight", weight);
    }
    float weight = 0;
};

/// One field of each shape that a view tells apart.
struct Shown {
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("visible", visible);
        f.Short("count", count);
        f.Float("speed", speed);
        f.Floats("offset", offset);
        f.Enum("use", use);
        // The value counts from 0, so a fit of 1 shows as 'Height'.
        f.Choice("fit", fit, {"Width", "Height"});
        f.Bits({{"left", left}, {"right", right}});
        // Neither this call nor Unused yields a row: the expected rows go from "right" straight to
        // "tint".
        f.PackOption("compress", compress);
        f.Unused(2);
        f.ColorId("tint", tint);
        f.Float3Id("pooled", pooledId);
        // Links and lists show by their size, "targets: 3" and "parts: 2"; the weight inside a
        // Part gets no row.
        f.Links("targets", targets);
        f.List("parts", parts);
        f.AssetPath("asset", bundleId, assetId);
        // What the client makes of a value after reading it runs on the view's copy, never on the item.
        count = 0;
    }

    bool visible = true;
    int16_t count = 7;
    float speed = 1.5f;
    Vector2 offset{3, -4};
    MeshUse use = MeshUse::Instead;
    int fit = 1;
    bool left = false;
    bool right = true;
    bool compress = true;
    Color tint{1, 0.5f, 0, 1};
    uint16_t pooledId = 12;
    std::vector<int16_t> targets{2, 5, 9};
    std::vector<Part> parts{{}, {}};
    int bundleId = 40;
    int assetId = 41;
};

TEST(FieldView, ShowsEachFieldOfTheListInOrderAsTheItemHoldsIt) {
    const Shown item;
    Recorder recorder;
    ShowFields(item, recorder);
    EXPECT_THAT(recorder.rows, ElementsAre("visible: on", "count: 7", "speed: 1.5f", "offset: (3 -4)", "use: 'Instead'",
                                           "fit: 'Height'", "left: off", "right: on", "tint: (1 0.5 0 1)", "pooled: 12",
                                           "targets: 3", "parts: 2", "asset: '40, 41'"));
    // Describe set count to 0 on its way out, so 7 proves that the item was left alone.
    EXPECT_EQ(item.count, 7);
}

TEST(FieldView, AnItemHeldByPointerShowsNothingWithoutOne) {
    const Shown item;
    Recorder recorder;
    ShowFields(static_cast<const Shown*>(nullptr), recorder);
    EXPECT_THAT(recorder.rows, IsEmpty());
    ShowFields(&item, recorder);
    // Fourteen calls in Describe give 13 rows: Bits gives two, PackOption and Unused none.
    EXPECT_EQ(recorder.rows.size(), 13u);
}

}  // namespace
}  // namespace skiff::test
