#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/base/storage.h"
#include "host/scene/game_object.h"
#include "object/com.h"
#include "object/data/data_pool.h"
#include "object/data/field_view.h"

namespace skiff {

class RMesh;

/// What a kind makes of a mesh that a mesh attach loaded for its node's renderer (`ComKind::TakesMesh`): with `Also`
/// the renderer's filter gets the mesh too, after the kind; with `AfterFilter` the filter gets it first; with `Instead`
/// the kind's use is all that the node makes of it.
SKIFF_ENUM(MeshUse, uint8_t, None, Also, Instead, AfterFilter);

/// A type of host component, as a value.
struct HostComponentType {
    template <class T>
    static constexpr HostComponentType Of() {
        return {&typeid(T), [](host::GameObject& object) -> host::Component* {
                    if constexpr (std::is_same_v<T, host::Transform>) {
                        return object.GetTransform();
                    } else {
                        return object.GetOrAddComponent<T>();
                    }
                }};
    }

    host::Component* Find(const host::GameObject& object) const { return object.GetComponentOfType(*type); }

    const std::type_info* type = nullptr;
    host::Component* (*GetOrAdd)(host::GameObject& object) = nullptr;
};

/// When a script name stands for its kind. The names are read when the register is built, for the switches as they are
/// then.
SKIFF_ENUM(ScriptWhen, uint8_t, Always, BatchDrawing, EngineAnimator);

/// A class by which scripts ask for a kind (`go:GetComponent(typeof(OrvelEngine.UI.Image))`).
struct ScriptName {
    /// Empty for the kind's own name (`EnumName(kind)`), which the framework's shells carry.
    std::string_view path;
    /// Asked only when the object has no component of the class's first kind, and never added by it.
    bool isSecond = false;
    ScriptWhen when = ScriptWhen::Always;
};

/// All that the runtime needs to know of one kind of component: a row of the table in com_kinds.cpp.
///
/// A row names what its kind has and nothing else; every column has a default. What every kind must answer for
/// (the profilers' sample names, the inspector's view of it) becomes a column here and a builder below, so that it is
/// said on the kind's one row and never in a table kept beside it.
struct ComKind {
    static constexpr std::size_t kMaxScriptNames = 4;

    /// The kind's host component, which its scene objects are made with.
    template <class Host>
    constexpr ComKind Wrapping() const {
        ComKind row = *this;
        row.hostType = HostComponentType::Of<Host>();
        return row;
    }

    /// The path of the kind's class in scripts, which its binding registers (`BindKind`).
    constexpr ComKind Lua(std::string_view path) const {
        ComKind row = *this;
        row.luaClass = path;
        return row;
    }

    /// A class of the host or of the framework by which scripts ask for this kind. Each name that is always in force is
    /// registered as a class of its own, if nothing else has taken it, so that `typeof` finds it; one that holds only
    /// under a switch names a class that the host registers.
    constexpr ComKind Finds(std::string_view path, ScriptWhen when = ScriptWhen::Always) const {
        return WithName({path, false, when});
    }
    /// Like `Finds`, for a class whose first kind is another: this one answers where the object has none of that.
    constexpr ComKind AlsoFinds(std::string_view path, ScriptWhen when = ScriptWhen::Always) const {
        return WithName({path, true, when});
    }
    /// The framework's class of the kind's own name finds it (`ImageAttach` for `ComType::ImageAttach`).
    constexpr ComKind Namesake() const { return WithName({}); }

    /// The kind takes the mesh that a mesh attach loads for its node's renderer, or for itself when it is the renderer:
    /// `Take` is its member that is given the mesh, and the mesh's bundle and asset names if it asks for them.
    template <auto Take>
    constexpr ComKind TakesMesh(MeshUse use) const {
        ComKind row = *this;
        row.meshUse = use;
        row.takeMesh = [](RGUICom& com, RMesh* mesh, std::string_view abName, std::string_view assetName) {
            using Com = typename MemberOf<decltype(Take)>::Class;
            if constexpr (std::is_invocable_v<decltype(Take), Com&, RMesh*, std::string_view, std::string_view>) {
                (static_cast<Com&>(com).*Take)(mesh, abName, assetName);
            } else {
                (static_cast<Com&>(com).*Take)(mesh);
            }
        };
        return row;
    }
    /// The kind draws an effect through its node's renderer (`RGUIRenderer::IsEffectRenderer`), which models order
    /// above the renderers of their own meshes.
    constexpr ComKind Effect() const {
        ComKind row = *this;
        row.isEffect = true;
        return row;
    }
    /// Host templates may carry the framework's class of this name, which adds nothing to their objects, as the kind's
    /// component does its work (bar the empty event handlers that some such classes have, which the gameplay layer
    /// gives them); without a name, the class of the kind's own name (`UIGrey` for `ComType::UIGrey`).
    constexpr ComKind Shell(std::string_view name = {}) const {
        ComKind row = *this;
        row.hasShell = true;
        row.shellName = name;
        return row;
    }
    /// The inspector gives the kind a panel of its own, drawn from the field list of the item that `Item` (a member or
    /// a const member function of the class, giving the item or a pointer to it) holds now: its switch, then a row a
    /// field. Such panels follow the ones that the inspector draws by hand, in the order of the kinds; the panel's open
    /// state is kept under `key`, by default the kind's name. A kind has either this or a panel of the inspector's own.
    template <auto Item>
    constexpr ComKind Panel(std::string_view key = {}) const {
        ComKind row = *this;
        row.panelKey = key;
        row.showFields = [](const RGUICom& com, FieldShower& shower) {
            using Com = typename MemberOf<decltype(Item)>::Class;
            ShowFields(std::invoke(Item, static_cast<const Com&>(com)), shower);
        };
        return row;
    }
    /// The name that logs, samples and views give the kind.
    std::string Name() const;
    /// The name of the kind's shell in host templates; empty for a kind without one.
    std::string_view ShellName() const;
    /// The script names, in the order of the row.
    std::span<const ScriptName> ScriptNames() const { return {scriptNames.data(), scriptNameCount}; }

    ComType kind = ComType::Max;
    std::size_t size = 0;
    /// Null for a kind that scripts know by name but that has no class yet.
    UntypedStorage::Constructor construct = nullptr;
    /// Null for a kind without records.
    std::unique_ptr<IRGUIComDataPool> (*createDataPool)() = nullptr;
    HostComponentType hostType = {};
    std::string_view luaClass;
    std::array<ScriptName, kMaxScriptNames> scriptNames = {};
    uint8_t scriptNameCount = 0;
    void (*takeMesh)(RGUICom& com, RMesh* mesh, std::string_view abName, std::string_view assetName) = nullptr;
    MeshUse meshUse = MeshUse::None;
    bool isEffect = false;
    bool hasShell = false;
    /// Empty for the kind's own name.
    std::string_view shellName;
    /// Null for a kind without a panel made from its fields.
    void (*showFields)(const RGUICom& com, FieldShower& shower) = nullptr;
    /// Empty for the kind's name.
    std::string_view panelKey;
    // The class has a step of its own in the UI pass; the block passes over those that do not.
    bool hasCalcLayout = true;
    bool hasControlLayout = true;
    bool hasRender = true;

private:
    template <class>
    struct MemberOf;
    template <class R, class C, class... Args>
    struct MemberOf<R (C::*)(Args...)> {
        using Class = C;
    };
    template <class R, class C, class... Args>
    struct MemberOf<R (C::*)(Args...) const> {
        using Class = C;
    };
    template <class T, class C>
    struct MemberOf<T C::*> {
        using Class = C;
    };

    constexpr ComKind WithName(ScriptName name) const {
        ComKind row = *this;
        // A row with more names than this fails to compile, as a constant expression may not index past the end.
        row.scriptNames.at(row.scriptNameCount++) = name;
        return row;
    }
};

/// The row of a component class and, if it has records, their data pool.
template <class Com, class DataPool = void>
constexpr ComKind Kind(ComType kind = Com::kComType) {
    static_assert(alignof(Com) <= kCacheLineSize);
    ComKind row{kind, sizeof(Com), [](void* memory) -> Pooled* { return static_cast<RGUICom*>(::new (memory) Com()); }};
    // A step that no class on the way down overrides is still the base's own, which does nothing.
    using Step = void (RGUICom::*)();
    row.hasCalcLayout = !std::is_same_v<decltype(&Com::OnCalcLayout), Step>;
    row.hasControlLayout = !std::is_same_v<decltype(&Com::OnControlLayout), Step>;
    row.hasRender = !std::is_same_v<decltype(&Com::OnRender), Step>;
    if constexpr (!std::is_void_v<DataPool>) {
        row.createDataPool = []() -> std::unique_ptr<IRGUIComDataPool> { return std::make_unique<DataPool>(); };
    }
    return row;
}

/// The row of a kind that scripts already name, through the framework's shells, but whose class comes later. Scripts
/// find no component of it; when its class is built, this row becomes its `Kind`.
constexpr ComKind Later(ComType kind) {
    ComKind row;
    row.kind = kind;
    return row;
}

class ComKinds {
public:
    /// Null for a kind that has no class.
    static const ComKind* Find(ComType kind);
    /// Every row, classless ones too, by kind.
    static std::vector<const ComKind*> All();
    /// The kinds that take a mesh for their node's renderer, those that take it `Instead` first, each by kind.
    static std::span<const ComKind* const> MeshTakers();
    /// The kinds that draw an effect through their node's renderer.
    static std::span<const ComType> EffectKinds();
    /// The names of the kinds' shells in host templates, by kind.
    static std::span<const std::string_view> ShellNames();
    /// Gives back the row that `Replace` took, when it goes.
    class Replacement {
    public:
        Replacement(ComType kind, const ComKind& old) : kind(kind), old(old) {}
        Replacement(Replacement&& other) noexcept : kind(std::exchange(other.kind, ComType::Max)), old(other.old) {}
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;
        Replacement& operator=(Replacement&&) = delete;
        ~Replacement();

    private:
        ComType kind;
        ComKind old;
    };

    /// Gives a kind another class for as long as the answer lives, which is how tests watch a node from the inside.
    /// Only before the kind's first use in an engine run. The kind keeps its names in scripts and its shell.
    [[nodiscard]] static Replacement Replace(const ComKind& row);
    /// The path under which the kind of `Com` is bound in scripts: `lua::Class<Com, Base>(state,
    /// ComKinds::LuaClass<Com>())`.
    template <class Com>
    static std::string_view LuaClass() {
        return LuaClassOf(Com::kComType);
    }

private:
    static std::string_view LuaClassOf(ComType kind);
};

}  // namespace skiff
