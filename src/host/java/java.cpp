/*
 * Starts a Java machine inside the process and calls Java methods by name, finding them through
 * reflection. `Start` sets the one shared `machine`, from which `FindEnv` gets the calling
 * thread's environment, so it has to come before any call. A call opens a local frame, turns its
 * arguments into JNI values, looks for a public method that accepts them and picks the JNI
 * function by the method's return type. Results are native values or global references, so they
 * outlast the frame. Java exceptions come out as `Error`.
 */
#include "host/java/java.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "host/base/format.h"
#include "host/base/unicode.h"
#include "host/java/jni_support.h"

namespace skiff::host::java {
namespace {

constexpr jint kStaticModifier = 0x8;
constexpr jint kLocalReferences = 32;

JavaVM* machine = nullptr;
// A process holds one machine for its life: the library cannot make a second, even after the first is destroyed.
std::string machineClassPath;

/// Frees the local references made while it lives: native code that never returns to Java has nobody else to do that.
class LocalFrame {
public:
    // A failed push throws from the constructor, so the destructor does not run and pop a frame
    // that was never pushed.
    explicit LocalFrame(JNIEnv* env) : env(env) {
        if (env->PushLocalFrame(kLocalReferences) != JNI_OK) detail::ThrowIfPending(env);
    }
    // Null carries no reference out: what leaves the frame must be a native value or a global
    // reference.
    ~LocalFrame() { env->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env;
};

JNIEnv* RequireEnv() {
    JNIEnv* env = detail::FindEnv();
    if (!env) throw Error("no Java machine runs on this thread");
    return env;
}

// `Class` and `Method` both have a `getName` of this signature. For a class it gives names such as
// `int` or `java.lang.String`.
std::string NameOf(JNIEnv* env, jobject classOrMethod) {
    return detail::ToText(
        env, static_cast<jstring>(detail::CallGetter(env, classOrMethod, "getName", "()Ljava/lang/String;")));
}

/// An argument ready for JNI: a primitive with its type's name, or a reference.
struct Marshalled {
    // With `primitive` empty, `value.l` holds the reference, which may be null.
    jvalue value{};
    std::string_view primitive;
};

// An object lends its own global reference, so the arguments must outlive the call. Texts and
// listeners give local references, which the caller's frame frees.
Marshalled Marshal(JNIEnv* env, const Value& argument) {
    struct Visitor {
        JNIEnv* env;
        Marshalled operator()(std::monostate) const { return {{.l = nullptr}, {}}; }
        Marshalled operator()(bool value) const { return {{.z = value}, "boolean"}; }
        Marshalled operator()(int value) const { return {{.i = value}, "int"}; }
        Marshalled operator()(float value) const { return {{.f = value}, "float"}; }
        Marshalled operator()(double value) const { return {{.d = value}, "double"}; }
        Marshalled operator()(const std::string& text) const { return {{.l = detail::ToJava(env, text)}, {}}; }
        Marshalled operator()(const Object& object) const {
            return {{.l = static_cast<jobject>(object.GetReference())}, {}};
        }
        Marshalled operator()(const Listener& listener) const { return {{.l = detail::GetProxy(env, listener)}, {}}; }
    };
    return std::visit(Visitor{env}, argument.GetVariant());
}

bool Accepts(JNIEnv* env, jclass parameter, const Marshalled& argument) {
    // The names must be equal: an `int` argument fits neither a `long` nor an `Integer` parameter.
    if (!argument.primitive.empty()) return NameOf(env, parameter) == argument.primitive;
    // JNI counts null as an instance of every class, so without this test a null argument would
    // fit an `int` parameter.
    const bool takesReference = env->IsAssignableFrom(parameter, detail::FindClass(env, "java.lang.Object"));
    return takesReference && env->IsInstanceOf(argument.value.l, parameter);
}

bool Matches(JNIEnv* env, jobject method, std::string_view name, bool isStatic, std::span<const Marshalled> arguments) {
    if (NameOf(env, method) != name) return false;
    const jint modifiers =
        env->CallIntMethod(method, env->GetMethodID(env->GetObjectClass(method), "getModifiers", "()I"));
    detail::ThrowIfPending(env);
    if (((modifiers & kStaticModifier) != 0) != isStatic) return false;

    auto parameters =
        static_cast<jobjectArray>(detail::CallGetter(env, method, "getParameterTypes", "()[Ljava/lang/Class;"));
    if (env->GetArrayLength(parameters) != std::ssize(arguments)) return false;
    for (jsize i = 0; i < std::ssize(arguments); ++i) {
        if (!Accepts(env, static_cast<jclass>(env->GetObjectArrayElement(parameters, i)), arguments[i])) return false;
    }
    return true;
}

struct Method {
    jmethodID id;
    // Java's name for the type, by which `Invoke` chooses the JNI function.
    std::string resultType;
};

// Goes through the public methods, inherited ones included, and takes the first that fits, without
// ranking overloads.
Method FindMethod(JNIEnv* env, jclass type, std::string_view name, bool isStatic,
                  std::span<const Marshalled> arguments) {
    auto methods =
        static_cast<jobjectArray>(detail::CallGetter(env, type, "getMethods", "()[Ljava/lang/reflect/Method;"));
    for (jsize i = 0, count = env->GetArrayLength(methods); i < count; ++i) {
        // Each candidate leaves several local references, so each gets a frame of its own. The
        // method id is no reference and the type's name is a copy, so both outlive it.
        const LocalFrame frame(env);
        jobject method = env->GetObjectArrayElement(methods, i);
        if (!Matches(env, method, name, isStatic, arguments)) continue;
        const jmethodID id = env->FromReflectedMethod(method);
        detail::ThrowIfPending(env);
        return {id, NameOf(env, detail::CallGetter(env, method, "getReturnType", "()Ljava/lang/Class;"))};
    }
    throw Error(Format("{0} has no method {1} for these {2} arguments", NameOf(env, type), name, arguments.size()));
}

/// Calls a static method when `self` is null.
Value Invoke(JNIEnv* env, jclass type, jobject self, std::string_view name, const Arguments& arguments) {
    // `marshalled` keeps the type names for the lookup, while `values` is the contiguous array
    // that the JNI calls read.
    std::vector<Marshalled> marshalled;
    std::vector<jvalue> values;
    for (const Value& argument : arguments) values.push_back(marshalled.emplace_back(Marshal(env, argument)).value);
    const Method method = FindMethod(env, type, name, self == nullptr, marshalled);

    const auto call = [&](auto onObject, auto onClass) {
        return self ? (env->*onObject)(self, method.id, values.data())
                    : (env->*onClass)(type, method.id, values.data());
    };
    Value result;
    jobject object = nullptr;
    if (method.resultType == "void") {
        call(&JNIEnv::CallVoidMethodA, &JNIEnv::CallStaticVoidMethodA);
    } else if (method.resultType == "boolean") {
        result = call(&JNIEnv::CallBooleanMethodA, &JNIEnv::CallStaticBooleanMethodA) != JNI_FALSE;
    } else if (method.resultType == "int") {
        result = call(&JNIEnv::CallIntMethodA, &JNIEnv::CallStaticIntMethodA);
    } else if (method.resultType == "float") {
        result = call(&JNIEnv::CallFloatMethodA, &JNIEnv::CallStaticFloatMethodA);
    } else if (method.resultType == "double") {
        result = call(&JNIEnv::CallDoubleMethodA, &JNIEnv::CallStaticDoubleMethodA);
    } else if (constexpr std::array kOthers{"byte", "char", "short", "long"};
               std::ranges::count(kOthers, method.resultType)) {
        // Thrown before the call, so the Java method has not run.
        throw Error(Format("{0} returns a {1}, which cannot be received", name, method.resultType));
    } else {
        object = call(&JNIEnv::CallObjectMethodA, &JNIEnv::CallStaticObjectMethodA);
    }
    // After an exception the returned value means nothing, so this check comes before its use.
    detail::ThrowIfPending(env);
    return object ? detail::FromJava(env, object) : result;
}

}  // namespace

// Only asks, and never attaches the thread. Before `Start` has succeeded there is no machine,
// which gives null too.
JNIEnv* detail::FindEnv() {
    void* env = nullptr;
    return machine && machine->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr;
}

void detail::ThrowIfPending(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return;
    // JNI allows hardly any calls while an exception is pending, so it is cleared before
    // `toString` is called. That may throw in its turn, hence the second clearing and the fallback
    // text.
    env->ExceptionClear();
    jobject text = env->CallObjectMethod(
        thrown, env->GetMethodID(env->GetObjectClass(thrown), "toString", "()Ljava/lang/String;"));
    if (env->ExceptionCheck()) env->ExceptionClear();
    throw Error(text ? ToText(env, static_cast<jstring>(text)) : "a Java exception that cannot describe itself");
}

jclass detail::FindClass(JNIEnv* env, std::string_view dottedName) {
    std::string name(dottedName);
    std::ranges::replace(name, '.', '/');
    jclass type = env->FindClass(name.c_str());
    ThrowIfPending(env);
    return type;
}

// JNI's own "UTF" functions speak a modified UTF-8 that mangles every character beyond the basic plane.
jstring detail::ToJava(JNIEnv* env, std::string_view text) {
    const std::u16string units = ToUtf16(text);
    jstring result = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    ThrowIfPending(env);
    return result;
}

std::string detail::ToText(JNIEnv* env, jstring text) {
    // The length counts UTF-16 units, so a character beyond the basic plane takes two. The copy
    // goes into our own buffer, which leaves nothing to release.
    std::u16string units(env->GetStringLength(text), u'\0');
    env->GetStringRegion(text, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return ToUtf8(units);
}

Value detail::FromJava(JNIEnv* env, jobject object) {
    if (!object) return {};
    jclass type = env->GetObjectClass(object);
    const std::string name = NameOf(env, type);
    if (name == "java.lang.String") return ToText(env, static_cast<jstring>(object));
    // `booleanValue` and its like return primitives, which `Invoke` hands back without coming here
    // again.
    if (name == "java.lang.Boolean") return Invoke(env, type, object, "booleanValue", {});
    if (name == "java.lang.Integer") return Invoke(env, type, object, "intValue", {});
    if (name == "java.lang.Float") return Invoke(env, type, object, "floatValue", {});
    if (name == "java.lang.Double") return Invoke(env, type, object, "doubleValue", {});
    // A local reference would die with its frame, so `Object` gets a global one to own. Arrays and
    // other boxes, such as `Long`, end here as well.
    return Object(env->NewGlobalRef(object));
}

jobject detail::CallGetter(JNIEnv* env, jobject object, const char* method, const char* signature) {
    jobject result = env->CallObjectMethod(object, env->GetMethodID(env->GetObjectClass(object), method, signature));
    ThrowIfPending(env);
    return result;
}

// The deleter runs when the last copy goes, on whichever thread that is. It looks the environment
// up anew because a `JNIEnv` belongs to one thread; where there is none, it does nothing.
Object::Object(void* globalReference)
    : reference(globalReference, [](void* released) {
          if (JNIEnv* env = detail::FindEnv()) env->DeleteGlobalRef(static_cast<jobject>(released));
      }) {}

Value Object::Call(std::string_view method, const Arguments& arguments) const {
    JNIEnv* env = RequireEnv();
    const LocalFrame frame(env);
    auto self = static_cast<jobject>(reference.get());
    return Invoke(env, env->GetObjectClass(self), self, method, arguments);
}

std::optional<std::string> Value::ToText() const {
    if (IsNull()) return std::nullopt;
    // Java's `toString` gives a string or null, so this goes only one level deep.
    if (const auto* object = std::get_if<Object>(&variant)) return object->Call("toString", {}).ToText();
    return As<std::string>();
}

Value Class::CallStatic(std::string_view method, const Arguments& arguments) {
    JNIEnv* env = RequireEnv();
    const LocalFrame frame(env);
    // If the lookup throws, `bound` stays empty and the next call tries again. The global
    // reference keeps the class beyond this frame.
    if (!bound) bound.emplace(env->NewGlobalRef(detail::FindClass(env, name)));
    return Invoke(env, static_cast<jclass>(bound->GetReference()), nullptr, method, arguments);
}

void Start(std::string_view classPath) {
    if (machine) {
        if (classPath == machineClassPath) return detail::HearListeners();
        throw Error("the Java machine is already running with another class path");
    }
    const char* home = std::getenv("JAVA_HOME");
    // An empty `JAVA_HOME` counts as unset.
    const std::string path = Format("{0}/lib/server/libjvm.so", home && *home ? home : SKIFF_JDK_HOME);
    void* library = dlopen(path.c_str(), RTLD_NOW);
    void* create = library ? dlsym(library, "JNI_CreateJavaVM") : nullptr;
    if (!create) throw Error(Format("cannot load the Java machine: {0}", dlerror()));

    // The options point into these strings, which must stay unchanged until the machine is
    // created.
    std::array<std::string, 5> texts{
        Format("-Djava.class.path={0}", classPath),
        "-Xrs",    // Interrupt and termination signals stay ours.
        "-Xss8m",  // The machine fences the starting thread's stack at this depth, and that thread runs the game.
        "-XX:+UseSerialGC",
        "-XX:-UsePerfData",
    };
    std::array<JavaVMOption, texts.size()> options{};
    for (size_t i = 0; i < texts.size(); ++i) options[i].optionString = texts[i].data();
    // The final `JNI_FALSE` makes the start fail on an option that the machine does not know.
    JavaVMInitArgs arguments{JNI_VERSION_1_6, static_cast<jint>(options.size()), options.data(), JNI_FALSE};

    void* env = nullptr;
    JavaVM* created = nullptr;
    // Creating the machine also attaches this thread, so `FindEnv` works on it from then on.
    const jint status = reinterpret_cast<decltype(&JNI_CreateJavaVM)>(create)(&created, &env, &arguments);
    if (status != JNI_OK) throw Error(Format("the Java machine did not start (status {0})", status));
    // Set only after success, so a failed start leaves `IsRunning` false.
    machine = created;
    machineClassPath = classPath;
}

bool IsRunning() {
    return machine != nullptr;
}

}  // namespace skiff::host::java
