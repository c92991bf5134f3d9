#pragma once

#include <vector>

#include "host/physics2d/world2d.h"
#include "object/data/data_pool.h"

namespace skiff {

class RGUICanvas;
class RGUIRRigidbody2D;

/// The shapes of one build, in body space and pixels: boxes, circles and convex polygons.
struct Shape2DList {
    SKIFF_MEMBER_ENUM(Kind, uint8_t, Box, Circle, Polygon);
    struct Shape {
        Kind kind;
        Vector2 center;
        /// A box's half extents; a circle's radius in x.
        Vector2 size;
        int firstVertex = 0;
        int vertexCount = 0;
    };

    void Clear() {
        shapes.clear();
        vertices.clear();
    }
    void AddBox(Vector2 center, Vector2 halfExtents) { shapes.push_back({Kind::Box, center, halfExtents}); }
    void AddCircle(Vector2 center, float radius) { shapes.push_back({Kind::Circle, center, {radius, 0}}); }

    std::vector<Shape> shapes;
    std::vector<Vector2> vertices;
};

/// Base of the 2D colliders: it gives the node's rigid body (added when missing) its shapes, as fixtures that carry
/// the trigger flag and the body's friction and bounciness. The fixtures are this collider's, and die with the body.
/// A shape that the engine would refuse (no area, a value that is not finite) is not built, and logged once.
class RGUIRCollider2D : public RGUICom {
public:
    void Release() override;
    void OnAwakeInNodeTree() override;

    /// Finds or adds the node's rigid body, makes its body, and names this collider its `rcollider`.
    void EnsureBodyExists();
    void CreateOrUpdateFixtures();
    void DestroyFixtures();
    void CheckRootCanvas();
    /// Builds again when the node's scale changed.
    void SyncTransform();
    /// Whether a fixture of the body holds the world point; false without a body.
    bool OverlapPoint(Vector2 worldPoint) const;

    Vector3 WorldToPhysicsPos(Vector3 worldPos) const;
    Vector3 PhysicsToWorldPos(Vector3 physicsPos) const;
    float GetRootCanvasScale() const;
    Vector3 GetRootCanvasPos() const;
    RGUIRRigidbody2D* GetRigidbody() const;
    std::span<host::physics2d::Fixture* const> GetFixtures() const { return fixtures; }

    Vector2 center;
    bool isTrigger = false;

protected:
    /// Appends this kind's shapes, in body space.
    virtual void CreateShapes(Shape2DList& list) = 0;
    /// The node's lossy scale over the root canvas's: what takes a shape from node space to body space.
    Vector2 GetShapeScale() const;
    void LogRefusedShape(std::string_view why);

private:
    Handle<RGUICom> rigidBody;
    Handle<RGUICom> rootCanvas;
    std::vector<host::physics2d::Fixture*> fixtures;
    /// The body generation that the fixtures were made on.
    uint32_t fixtureBody = 0;
    Vector2 lossyScale = Vector2::One();
    bool isRefusalLogged = false;
};

struct RBoxCollider2DItem {
    static constexpr std::string_view kPoolName = "RGUIRBoxCollider2DComDataPool";
    static constexpr std::string_view kLogTag = "RGUIBoxCollider2DComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Floats("offset", offset);
        f.Floats("size", size, {100, 100});
        f.Bool("isTrigger", isTrigger);
    }
    Vector2 offset;
    Vector2 size{100, 100};
    bool isTrigger = false;
};
using RGUIRBoxCollider2DComDataPool = ComDataPool<RBoxCollider2DItem>;

class RGUIRBoxCollider2D final : public RGUIRCollider2D {
public:
    static constexpr ComType kComType = ComType::RBoxCollider2D;
    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    Vector2 size{100, 100};

private:
    void CreateShapes(Shape2DList& list) override;
};

struct RCapsuleCollider2DItem {
    static constexpr std::string_view kPoolName = "RGUIRCapsuleCollider2DComDataPool";
    static constexpr std::string_view kLogTag = "RGUICapsuleCollider2DComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Floats("offset", offset);
        f.Floats("size", size, {100, 150});
        f.Byte("direction", direction);
        f.Bool("isTrigger", isTrigger);
    }
    Vector2 offset;
    Vector2 size{100, 150};
    uint8_t direction = 0;
    bool isTrigger = false;
};
using RGUIRCapsuleCollider2DComDataPool = ComDataPool<RCapsuleCollider2DItem>;

/// The axis that a capsule lies along. Scripts see it as an enum value; a record's byte that names neither is kept as
/// it is.
SKIFF_ENUM(CapsuleDirection2D, uint8_t, Vertical, Horizontal);

/// A box between two circles; any direction other than `Vertical` is horizontal.
class RGUIRCapsuleCollider2D final : public RGUIRCollider2D {
public:
    static constexpr ComType kComType = ComType::RCapsuleCollider2D;
    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    float width = 100;
    float height = 150;
    CapsuleDirection2D direction = CapsuleDirection2D::Vertical;

private:
    void CreateShapes(Shape2DList& list) override;
};

struct RCircleCollider2DItem {
    static constexpr std::string_view kPoolName = "RGUIRCircleCollider2DComDataPool";
    static constexpr std::string_view kLogTag = "RGUICircleCollider2DComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Floats("offset", offset);
        f.Float("radius", radius, 50);
        f.Bool("isTrigger", isTrigger);
    }
    Vector2 offset;
    float radius = 50;
    bool isTrigger = false;
};
using RGUIRCircleCollider2DComDataPool = ComDataPool<RCircleCollider2DItem>;

class RGUIRCircleCollider2D final : public RGUIRCollider2D {
public:
    static constexpr ComType kComType = ComType::RCircleCollider2D;
    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    float radius = 50;

private:
    void CreateShapes(Shape2DList& list) override;
};

struct RPolygonCollider2DItem {
    static constexpr std::string_view kPoolName = "RGUIRPolygonCollider2DComDataPool";
    static constexpr std::string_view kLogTag = "RGUIPolygonCollider2DComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("isTrigger", isTrigger);
        f.Floats("offset", offset);
        f.Array("points", points, fields::Width::Byte);
    }
    bool isTrigger = false;
    Vector2 offset;
    std::vector<Vector2> points;
};
using RGUIRPolygonCollider2DComDataPool = ComDataPool<RPolygonCollider2DItem>;

/// A polygon of 3 to 255 points, convex or not, cut into convex pieces that the engine takes, all fixtures of this
/// collider. One without a record starts with no points, and so with no fixture.
class RGUIRPolygonCollider2D final : public RGUIRCollider2D {
public:
    static constexpr ComType kComType = ComType::RPolygonCollider2D;
    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    /// The fixtures change at the next `CreateOrUpdateFixtures`.
    void SetPoints(std::span<const Vector2> newPoints) { points.assign(newPoints.begin(), newPoints.end()); }
    std::vector<Vector2> points;

private:
    void CreateShapes(Shape2DList& list) override;
};

}  // namespace skiff
