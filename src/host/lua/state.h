#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/lua/reference.h"

namespace skiff::lua {

namespace detail {
struct Runtime;
class SmallBlocks;
}  // namespace detail

/// Why a protected call failed.
struct Failure {
    std::string message;
    std::string traceback;
};

/// One Lua virtual machine, with the base libraries open. Closing it empties every Reference into
/// it, so callbacks that are still held do nothing. It must not be closed from inside a call into
/// it. Main thread only.
class State {
public:
    /// What the application decides for the runtime. Any of them may be empty.
    struct Hooks {
        /// The name under which a member is visible to scripts.
        std::function<std::string(std::string_view name)> rename;
        /// Receives the errors of callbacks, beats and routines. Without it they are logged.
        std::function<void(const Failure&)> onError;
        /// Whether the next C++ exception that crosses into Lua names its type and its member.
        std::function<bool()> wantsExceptionDetail;
        /// An enum type's key, asked once; the id of a value is the key plus the value.
        std::function<std::optional<int>(std::string_view typeName)> enumKey;
        /// Told of each value of an enum type that crosses into Lua with neither a key nor a table.
        std::function<void(std::string_view typeName)> onUnknownEnum;
    };

    /// The room for the values of one enum between two keys.
    static constexpr int kEnumKeyInterval = 10000;

    /// One registered function or property, under the name that scripts use.
    struct MemberInfo {
        enum class Kind { Function, Method, Property, StaticProperty };
        std::string scope;
        std::string name;
        Kind kind;
        /// The class of the object, for methods and properties.
        const TypeInfo* owner;
    };

    explicit State(Hooks hooks = {});
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    /// The state that a thread belongs to.
    static State& Of(lua_State* L);
    lua_State* Raw() const;

    /// Runs source or bytecode. Gives the failure, if any, instead of reporting it.
    [[nodiscard]] std::optional<Failure> DoString(std::string_view code, std::string_view chunkName);
    /// As DoString, with a file of the current FileSource.
    [[nodiscard]] std::optional<Failure> DoFile(std::string_view fileName);
    /// Hands a failure to the error handler.
    void Report(const Failure& failure);

    /// A global, or with a dotted path a field of nested tables. No metamethod runs.
    Value GetGlobal(std::string_view path) const;
    void SetGlobal(std::string_view name, const Value& value);
    /// The function at a path, or an empty one.
    Function GetFunction(std::string_view path, bool logMissing = false) const;

    /// Opens `struct`, `bit`, "cjson" and "cjson.safe", and offers "mime.core" to `require`.
    void OpenExtensions();

    /// Resumes the routines that are due, then calls the listeners of `UpdateBeat`.
    void Update(float deltaTime, float unscaledDeltaTime);
    void LateUpdate();
    void FixedUpdate(float fixedDeltaTime);

    /// Drops the references to the objects that Lua's collector has let go of.
    void Collect();
    /// On, as at first, those references wait for Collect; off, the collector drops them itself.
    void SetDelayedCollection(bool enabled);

    std::vector<MemberInfo> Members() const;

private:
    /// Outlives the state that it holds.
    std::unique_ptr<detail::SmallBlocks> memory;
    std::unique_ptr<detail::Runtime> runtime;
};

}  // namespace skiff::lua
