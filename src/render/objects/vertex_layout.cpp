/*
 * Turns a set of vertex attributes and a format into the descriptors and stream strides of a
 * stored vertex. GetVertexFamily picks a column of `kAttributeRows`, the VertexLayout constructor
 * walks the rows in order, and Add appends each match and widens its stream. VertexLayout::Get
 * keeps the finished layouts for reuse. FindVertexStructType and IsStoredBy work apart from that
 * and tell which combinations a record can hold.
 */
#include "render/objects/vertex_layout.h"

#include <memory>
#include <unordered_map>

namespace skiff {
namespace {

using Flag = VertexAttributeFlag;
using Attribute = host::VertexAttribute;
using enum host::VertexFormat;

// An empty `{}` in the table leaves the dimension at 0, which the layout constructor reads as not
// stored.
struct Encoding {
    host::VertexFormat format{};
    /// 0 where the family does not store the attribute.
    int dimension = 0;
    int stream = 0;
};

// The order of the rows is the order of the attributes within a stream, so moving a row changes
// how stored vertices are read. The columns are indexed by the value of VertexFamily and must
// follow its order.
struct AttributeRow {
    Attribute attribute;
    /// No flag: always there.
    Flag flag;
    /// By `VertexFamily`.
    std::array<Encoding, 4> encodings;
};

// clang-format off
constexpr AttributeRow kAttributeRows[] = {
    //                                        common        bone             particle      dynamic batch
    {Attribute::Position,     Flag{},        {{{Float16, 4}, {Float32, 3, 0}, {Float32, 3}, {Float32, 4}}}},
    {Attribute::Normal,       Flag::Normal,  {{{Float16, 4}, {Float32, 3, 0}, {Float32, 3}, {Float32, 3}}}},
    {Attribute::Tangent,      Flag::Tangent, {{{Float16, 4}, {Float32, 4, 0}, {},           {}}}},
    {Attribute::Color,        Flag::Color,   {{{Float16, 4}, {Float16, 4, 1}, {Float32, 4}, {Float32, 4}}}},
    {Attribute::TexCoord0,    Flag::UV0,     {{{Float16, 2}, {Float16, 2, 1}, {Float32, 2}, {Float32, 2}}}},
    {Attribute::TexCoord1,    Flag::UV1,     {{{Float16, 2}, {Float16, 2, 1}, {},           {}}}},
    {Attribute::TexCoord2,    Flag::UV2,     {{{Float16, 2}, {Float16, 2, 1}, {},           {}}}},
    {Attribute::BlendWeight,  Flag::Bone,    {{{},           {Float32, 4, 2}, {},           {}}}},
    {Attribute::BlendIndices, Flag::Bone,    {{{},           {UInt32,  4, 2}, {},           {}}}},
};
// clang-format on

using enum MeshVertexStructType;

constexpr Flag kLit = Flag::Normal | Flag::UV0;
constexpr Flag kBumped = kLit | Flag::Tangent;

// Matched by the exact flag value, so each combination needs a row of its own. UV2 occurs in none
// of them.
constexpr std::pair<Flag, MeshVertexStructType> kStructTypes[] = {
    {Flag{}, MeshVertex_POS},
    {Flag::UV0, MeshVertex_POS_UV0},
    {Flag::UV0 | Flag::UV1, MeshVertex_POS_UV0_UV1},
    {Flag::Color, MeshVertex_POS_COLOR},
    {Flag::Color | Flag::UV0, MeshVertex_POS_COLOR_UV0},
    {Flag::Color | Flag::UV0 | Flag::UV1, MeshVertex_POS_COLOR_UV0_UV1},
    {Flag::Normal, MeshVertex_POS_NORMAL},
    {kLit, MeshVertex_POS_NORMAL_UV0},
    {kLit | Flag::UV1, MeshVertex_POS_NORMAL_UV0_UV1},
    {kLit | Flag::Color, MeshVertex_POS_NORMAL_COLOR_UV0},
    {kLit | Flag::Color | Flag::UV1, MeshVertex_POS_NORMAL_COLOR_UV0_UV1},
    {kBumped, MeshVertex_POS_NORMAL_TANGENT_UV0},
    {kBumped | Flag::UV1, MeshVertex_POS_NORMAL_TANGENT_UV0_UV1},
    {kBumped | Flag::Color, MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0},
    {kBumped | Flag::Color | Flag::UV1, MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0_UV1},
    {Flag::Bone | Flag::UV0, MeshVertex_POS_UV0_BONE},
    {Flag::Bone | Flag::UV0 | Flag::UV1, MeshVertex_POS_UV0_UV1_BONE},
    {Flag::Bone | kLit, MeshVertex_POS_NORMAL_UV0_BONE},
    {Flag::Bone | kLit | Flag::UV1, MeshVertex_POS_NORMAL_UV0_UV1_BONE},
    {Flag::Bone | kLit | Flag::Color, MeshVertex_POS_NORMAL_COLOR_UV0_BONE},
    {Flag::Bone | kBumped, MeshVertex_POS_NORMAL_TANGENT_UV0_BONE},
    {Flag::Bone | kBumped | Flag::UV1, MeshVertex_POS_NORMAL_TANGENT_UV0_UV1_BONE},
    {Flag::Bone | kBumped | Flag::Color, MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0_BONE},
    {Flag::Bone | kBumped | Flag::Color | Flag::UV1, MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0_UV1_BONE},
};

/// The format of an attribute in the common family.
host::VertexFormat GetPackedFormat(Attribute attribute, Flag attributes, VertexFormatType format) {
    // A vertex of only a position and a normal has no 8-bit form.
    const bool isNorm8 = HasAny(format, VertexFormatType::Normal8) && attributes != Flag::Normal;
    // Four 8-bit components take 4 bytes where half floats take 8. Positions and texture
    // coordinates stay half floats under every switch.
    if (isNorm8 && (attribute == Attribute::Normal || attribute == Attribute::Tangent)) return SNorm8;
    if (attribute == Attribute::Color && HasAny(format, VertexFormatType::Color8)) return UNorm8;
    return Float16;
}

}  // namespace

VertexFamily GetVertexFamily(Flag attributes, VertexFormatType format) {
    // Bones win over whatever the format says. The comparisons below are for equality, so Particle
    // together with Color8 falls through to the common family.
    if (HasAny(attributes, Flag::Bone)) return VertexFamily::Bone;
    if (format == VertexFormatType::DynamicBatch) return VertexFamily::DynamicBatch;
    return format == VertexFormatType::Particle ? VertexFamily::Particle : VertexFamily::Common;
}

// No flags at all means a bare position and gives MeshVertex_POS; None is left for combinations
// without a row.
MeshVertexStructType FindVertexStructType(Flag attributes) {
    for (const auto& [flags, type] : kStructTypes) {
        if (flags == attributes) return type;
    }
    return None;
}

bool IsStoredBy(VertexFamily family, MeshVertexStructType type) {
    if (family == VertexFamily::Common || family == VertexFamily::Bone) return type != None;
    // These four hold nothing beyond position, normal, colour and UV0, the attributes that the
    // particle and dynamic batch columns can store.
    return type == MeshVertex_POS_UV0 || type == MeshVertex_POS_NORMAL_UV0 || type == MeshVertex_POS_COLOR_UV0 ||
           type == MeshVertex_POS_NORMAL_COLOR_UV0;
}

VertexLayout::VertexLayout(Flag attributes, VertexFormatType format) {
    const VertexFamily family = GetVertexFamily(attributes, format);
    for (const AttributeRow& row : kAttributeRows) {
        Encoding encoding = row.encodings[ToUnderlying(family)];
        // An attribute that was asked for but that the family cannot store is left out silently,
        // such as a tangent for particles. The position row has no flag, so its test always
        // passes.
        if (encoding.dimension == 0 || (attributes & row.flag) != row.flag) continue;
        // For the common family the table supplies just the dimension. Normal and UV0 with Normal8
        // give 8 bytes of position, 4 of normal and 4 of UV0, a stride of 16.
        if (family == VertexFamily::Common) encoding.format = GetPackedFormat(row.attribute, attributes, format);
        Add({row.attribute, encoding.format, encoding.dimension, encoding.stream});
    }
}

const VertexLayout& VertexLayout::Get(Flag attributes, VertexFormatType format) {
    // Four for the common family by its switches, then bone, particle and dynamic batch.
    static std::array<std::unordered_map<Flag, std::unique_ptr<const VertexLayout>>, 7> layouts;
    const VertexFamily family = GetVertexFamily(attributes, format);
    // Common layouts use maps 0 to 3, so Normal8 with Color8 lands in 3. The other families have
    // the values 1 to 3 and land in 4 to 6. AllHalf does not affect the choice.
    const std::size_t map = family == VertexFamily::Common ? (HasAny(format, VertexFormatType::Normal8) ? 1 : 0) +
                                                                 (HasAny(format, VertexFormatType::Color8) ? 2 : 0)
                                                           : 3 + static_cast<std::size_t>(ToUnderlying(family));
    // The map owns each layout through a pointer, so references already handed out stay valid as
    // it grows.
    std::unique_ptr<const VertexLayout>& layout = layouts[map][attributes];
    if (!layout) layout = std::make_unique<const VertexLayout>(attributes, format);
    return *layout;
}

void VertexLayout::Add(const host::VertexAttributeDescriptor& descriptor) {
    // Cannot run past the array: the table has nine rows, as many as `kMaxAttributes`, and each is
    // added at most once.
    descriptors[count++] = descriptor;
    // Attributes are packed without padding. A bone vertex with a normal and UV0 gets 24 bytes in
    // stream 0, 4 in stream 1 and 32 in stream 2.
    strides[descriptor.stream] += descriptor.dimension * host::GetVertexFormatSize(descriptor.format);
}

}  // namespace skiff
