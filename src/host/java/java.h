#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// Calls into the application's Java classes, and from them back into ours. Methods are found by name and by the types
/// of the arguments given, so callers write no JNI signatures.
namespace skiff::host::java {

/// A class or method that does not exist, or an exception that the Java side threw.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Value;
using Arguments = std::vector<Value>;

/// Keeps a Java object alive; copies share it. Usable on the thread that started the machine and on Java's own threads.
class Object {
public:
    /// Takes over a JNI global reference.
    explicit Object(void* globalReference);

    /// Calls a public instance method. Throws `Error`.
    Value Call(std::string_view method, const Arguments& arguments) const;
    void* GetReference() const { return reference.get(); }

private:
    std::shared_ptr<void> reference;
};

/// A native implementation of a Java interface whose methods return nothing. The handler runs, and may be destroyed, on
/// any thread: it should hold plain data only and do no more than post its work. Copies are the same Java object.
class Listener {
public:
    using Handler = std::function<void(std::string_view method, std::span<const Value> arguments)>;

    Listener(std::string interfaceName, Handler handler);

    /// Does what a call from the Java side does.
    void Invoke(std::string_view method, const Arguments& arguments) const;
    const std::string& GetInterfaceName() const;
    bool operator==(const Listener&) const = default;

private:
    struct Body;
    std::shared_ptr<const Body> body;
};

/// An argument or a result; null by default. Texts are UTF-8 here and UTF-16 over there.
class Value {
public:
    using Variant = std::variant<std::monostate, bool, int, float, double, std::string, Object, Listener>;

    Value() = default;
    Value(const char* text) : variant(std::string(text)) {}
    Value(std::string_view text) : variant(std::string(text)) {}
    template <class T>
    requires(!std::is_same_v<T, Value> && std::is_constructible_v<Variant, std::in_place_type_t<T>, T>) Value(T value)
        : variant(std::move(value)) {}

    bool IsNull() const { return variant.index() == 0; }
    const Variant& GetVariant() const { return variant; }

    /// Throws `Error` when the value is of another type.
    template <class T>
    const T& As() const {
        if (const T* value = std::get_if<T>(&variant)) return *value;
        throw Error("Java gave a value of an unexpected type");
    }

    /// A string as it is, an object's `toString()`, none for null. Throws `Error` for anything else.
    std::optional<std::string> ToText() const;

private:
    Variant variant;
};

/// A Java class, looked up by its dotted name at the first call that finds it.
class Class {
public:
    explicit Class(std::string name) : name(std::move(name)) {}

    /// Calls a public static method. Throws `Error`.
    Value CallStatic(std::string_view method, const Arguments& arguments);
    const std::string& GetName() const { return name; }

private:
    std::string name;
    std::optional<Object> bound;
};

/// Loads the virtual machine of `$JAVA_HOME`, or else the one that the client was built against, into this process. It
/// stays until the process ends; starting it again with the same class path keeps it, and with another throws. Either
/// start hears the listeners that `SilenceListeners` silenced.
/// Throws `Error`.
void Start(std::string_view classPath);
bool IsRunning();

/// Waits for listener calls under way and drops all later ones. For the end of the process, which Java's threads
/// outlive; a start that keeps the running machine hears them again.
void SilenceListeners();

}  // namespace skiff::host::java
