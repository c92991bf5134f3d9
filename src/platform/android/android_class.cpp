/*
 * Routes static calls to Java or to the desktop's answers, and checks the argument index for
 * listeners.
 */
#include "platform/android/android_class.h"

namespace skiff {

namespace java = host::java;

java::Value AndroidClass::Call(std::string_view method, const java::Arguments& arguments) {
    return java::IsRunning() ? type.CallStatic(method, arguments) : AnswerAsDesktop(type.GetName(), method, arguments);
}

const java::Value& ArgumentAt(std::span<const java::Value> arguments, size_t index) {
    // The reference returned below points into the caller's span and lives no longer.
    if (index >= arguments.size()) throw java::Error("a listener was called with too few arguments");
    return arguments[index];
}

}  // namespace skiff
