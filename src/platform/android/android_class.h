#pragma once

#include <type_traits>

#include "host/base/log.h"
#include "host/java/java.h"

namespace skiff {

/// One of the Android application's classes. Where no Java machine runs, the desktop answers in its place.
class AndroidClass {
public:
    explicit AndroidClass(std::string name) : type(std::move(name)) {}

    /// Calls a static method. Throws `java::Error`.
    host::java::Value Call(std::string_view method, const host::java::Arguments& arguments = {});
    /// The same for a method that gives a string; null becomes the empty text.
    std::string CallForText(std::string_view method) { return Call(method).ToText().value_or(""); }

private:
    host::java::Class type;
};

/// What a desktop has to say to a method of any of those classes; null for a request that it cannot serve.
host::java::Value AnswerAsDesktop(std::string_view method, const host::java::Arguments& arguments);
/// The same for a static method of a named class: the audio classes share method names, so they answer class by class.
host::java::Value AnswerAsDesktop(std::string_view className, std::string_view method,
                                  const host::java::Arguments& arguments);

/// A listener's argument. Throws `java::Error` when the Java side passed too few.
const host::java::Value& ArgumentAt(std::span<const host::java::Value> arguments, size_t index);

/// For start-up, which must go on whatever the Android side does: a failure is logged and gives false or the empty
/// text.
template <class Operation>
auto OrNeutral(Operation operation) {
    std::invoke_result_t<Operation> result{};
    RunGuarded([&] { result = operation(); });
    return result;
}

}  // namespace skiff
