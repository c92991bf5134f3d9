/*
 * Fills a described set of fields from an asset's bytes. `ReadFields` hands a `BundleArchive` to
 * `describe`, and each field visited takes the next value from the stream. Assets are loaded from
 * the bundle at once, while objects in a template are only noted by path in the current
 * `TemplateObjectFields` and assigned later by `Resolve`, when there is a tree to search.
 */
#include "host/bundle/field_archive.h"

#include "host/base/format.h"
#include "host/base/text.h"
#include "host/bundle/asset_bundle.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"

namespace skiff::host {
namespace {

// The data holds no field names, so the order and types of the visits must match what was packed.
// Names serve for error messages alone.
class BundleArchive final : public FieldArchive {
public:
    BundleArchive(AssetStream& stream, AssetBundle* bundle) : stream(stream), bundle(bundle) {}

    void Field(std::string_view, bool& value) override { value = stream.ReadBool(); }
    void Field(std::string_view, int& value) override { value = stream.ReadInt(); }
    void Field(std::string_view, float& value) override { value = stream.ReadFloat(); }
    void Field(std::string_view, std::string& value) override { value = stream.ReadShortString(); }
    void Field(std::string_view, Color& value) override { value = stream.Read<Color>(); }
    void Field(std::string_view, Vector2& value) override { value = stream.Read<Vector2>(); }
    void Field(std::string_view, Vector3& value) override { value = stream.Read<Vector3>(); }
    void Field(std::string_view, Vector4& value) override { value = stream.Read<Vector4>(); }

    bool Has(std::string_view) override { return stream.ReadBool(); }
    void Group(std::string_view, const std::function<void()>& visitFields) override { visitFields(); }
    void List(std::string_view, const std::function<void(int)>& begin,
              const std::function<void()>& visitItem) override {
        // The count comes before the items, so `begin` can size the list before the first one is
        // visited.
        const int count = stream.ReadCount();
        if (begin) begin(count);
        for (int left = count; left > 0; --left) visitItem();
    }
    // Does not return. The callers rely on that, such as `AssetField`, which uses `bundle` right
    // after refusing a null one.
    void Refuse(std::string_view name, std::string_view reason) override {
        throw DamagedAsset(Format("{0}: {1}", name, reason));
    }

private:
    int EnumField(std::string_view name, const EnumInfo& type, int) override {
        const int value = stream.ReadInt();
        // A combination of flags need not have a name of its own, so flags are taken as they are.
        if (!type.IsFlags() && type.FindName(value).empty())
            Refuse(name, Format("{0} is not one of its values", value));
        return value;
    }

    Ref<Object> AssetField(std::string_view name, const AssetType& type) override {
        const std::string_view assetName = stream.ReadShortString();
        if (assetName.empty()) return nullptr;
        if (!bundle) Refuse(name, "no asset can be named here");
        // This may run another reader before the current one ends. Two assets that name each other
        // end here: the inner load gets null, and the field is refused.
        Ref<Object> asset = bundle->LoadAsset(assetName, &type);
        if (!asset) Refuse(name, Format("the bundle lacks {0}", assetName));
        return asset;
    }

    void ObjectField(std::string_view name, std::function<void(GameObject*)> assign) override {
        const bool isGiven = stream.ReadBool();
        // The path is stored even when no object is given, so it is read before the early return
        // to leave the stream at the next field.
        std::string path(stream.ReadShortString());
        if (!isGiven) return assign(nullptr);
        TemplateObjectFields* fields = TemplateObjectFields::GetCurrent();
        if (!fields) Refuse(name, "an object can only be named within a template");
        fields->Add(name, std::move(path), std::move(assign));
    }

    AssetStream& stream;
    AssetBundle* bundle;
};

void ReadFieldsOf(BundleArchive& archive, AssetStream& stream, const std::function<void(FieldArchive&)>& describe) {
    describe(archive);
    // Left-over bytes mean that the fields and the data do not match, so the asset is refused
    // rather than half understood.
    if (!stream.ReadRest().empty()) throw DamagedAsset("it has more fields than this client knows");
}

TemplateObjectFields*& Current() {
    static TemplateObjectFields* current = nullptr;
    return current;
}

}  // namespace

// The callback keeps a reference to the field, which must stay at its address until `Resolve` has
// run.
void FieldArchive::Field(std::string_view name, Ref<GameObject>& object) {
    ObjectField(name, [&object](GameObject* found) { object = found; });
}

void FieldArchive::Field(std::string_view name, Ref<Transform>& object) {
    ObjectField(name, [&object](GameObject* found) { object = found ? found->GetTransform() : nullptr; });
}

// Scopes form a stack through `outer`, so a template read within another gathers its own fields.
// They must end in reverse order.
TemplateObjectFields::TemplateObjectFields() : outer(std::exchange(Current(), this)) {}

TemplateObjectFields::~TemplateObjectFields() {
    Current() = outer;
}

TemplateObjectFields* TemplateObjectFields::GetCurrent() {
    return Current();
}

void TemplateObjectFields::Add(std::string_view name, std::string path, std::function<void(GameObject*)> assign) {
    pending.push_back({std::string(name), std::move(path), std::move(assign)});
}

void TemplateObjectFields::Resolve(Transform& root) {
    // The list is taken out first, so `pending` is empty afterwards even if a path is not found
    // and the rest are given up.
    for (Pending& field : std::exchange(pending, {})) {
        Transform* found = root.Find(field.path);
        if (!found) throw DamagedAsset(Format("{0}: the template has no object at \"{1}\"", field.name, field.path));
        field.assign(found->GetGameObject());
    }
}

// Takes one name off the front: "volume, pitch" gives "volume" and leaves " pitch"; the next call
// gives "pitch" and leaves nothing. The npos case needs its own branch, as npos + 1 is 0 and would
// remove nothing.
std::string_view FieldArchive::TakeName(std::string_view& names) {
    const std::size_t comma = names.find(',');
    const std::string_view name = Trim(names.substr(0, comma));
    names.remove_prefix(comma == std::string_view::npos ? names.size() : comma + 1);
    return name;
}

void ReadFields(AssetStream& stream, AssetBundle& bundle, const std::function<void(FieldArchive&)>& describe) {
    BundleArchive archive(stream, &bundle);
    ReadFieldsOf(archive, stream, describe);
}

// Without a bundle an empty asset name still reads as null, but a given one is refused.
void ReadFields(AssetStream& stream, const std::function<void(FieldArchive&)>& describe) {
    BundleArchive archive(stream, nullptr);
    ReadFieldsOf(archive, stream, describe);
}

}  // namespace skiff::host
