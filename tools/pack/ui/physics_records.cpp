#include "host/base/format.h"
#include "pack/ui/kinds.h"
#include "world/physics/2d/rigidbody2d.h"

namespace skiff::pack {
namespace {

/// Colliders and rigid bodies start their records with their length, as every record does, and add nothing else.
void WriteRigidbody(UiRecord& record) {
    record.Float("mass", 1);
    record.Float("drag", 0);
    record.Float("angularDrag", 0.05f);
    record.Bool("useGravity", true);
    record.Bool("isKinematic", false);
    record.Byte("interpolate", 0);
    record.Byte("collisionDetection", 0);
    record.Byte("constraints", 0);
}

void WriteBoxCollider(UiRecord& record) {
    record.Floats<3>("center", {});
    record.Floats<3>("size", {1, 1, 1});
    record.Bool("isTrigger", false);
}

void WriteCapsuleCollider(UiRecord& record) {
    record.Floats<3>("center", {});
    record.Float("radius", 0.5f);
    record.Float("height", 2);
    record.Byte("direction", 1);
    record.Bool("isTrigger", false);
}

void WriteRigidbody2D(UiRecord& record) {
    record.Float("density", 1);
    record.Float("linearDrag", 0);
    record.Float("angularDrag", 0.05f);
    record.Float("gravityScale", 1);
    record.Enum("bodyType", RGUIRRigidbody2D::BodyType2D::Dynamic);
    record.Bool("simulated", true);
}

void WriteBoxCollider2D(UiRecord& record) {
    record.Floats<2>("offset", {});
    record.Floats<2>("size", {100, 100});
    record.Bool("isTrigger", false);
}

void WriteCapsuleCollider2D(UiRecord& record) {
    record.Floats<2>("offset", {});
    record.Floats<2>("size", {100, 150});
    record.Byte("direction", 0);
    record.Bool("isTrigger", false);
}

void WriteCircleCollider2D(UiRecord& record) {
    record.Floats<2>("offset", {});
    record.Float("radius", 50);
    record.Bool("isTrigger", false);
}

std::vector<Source> Points(UiRecord& record, std::size_t most) {
    const Source points = record.source["points"];
    std::vector<Source> items = points ? points.Items() : std::vector<Source>();
    if (items.size() > most) points.Fail(Format("must have at most {0} points", most));
    return items;
}

void WritePolygonCollider2D(UiRecord& record) {
    record.Bool("isTrigger", false);
    record.Floats<2>("offset", {});
    const std::vector<Source> points = Points(record, UINT8_MAX);
    record.out.Byte(static_cast<int>(points.size()));
    for (const Source& point : points) record.out.Floats(point.Floats<2>());
}

/// An int16 count of floats, two for each point.
void WriteBlockPolygon(UiRecord& record) {
    const std::vector<Source> points = Points(record, INT16_MAX / 2);
    record.out.Short(static_cast<int>(points.size() * 2));
    for (const Source& point : points) record.out.Floats(point.Floats<2>());
}

constexpr UiKind kKinds[] = {
    {ComType::RRigidbody, WriteRigidbody},
    {ComType::RBoxCollider, WriteBoxCollider},
    {ComType::RMeshCollider},
    {ComType::RCapsuleCollider, WriteCapsuleCollider},
    {ComType::RRigidbody2D, WriteRigidbody2D},
    {ComType::RPolygonCollider2D, WritePolygonCollider2D},
    {ComType::RBoxCollider2D, WriteBoxCollider2D},
    {ComType::RCapsuleCollider2D, WriteCapsuleCollider2D},
    {ComType::RCircleCollider2D, WriteCircleCollider2D},
    {ComType::RCollisionHooks},
    {ComType::UIBlockRPolygon, WriteBlockPolygon},
};

}  // namespace

std::span<const UiKind> PhysicsKinds() {
    return kKinds;
}

}  // namespace skiff::pack
