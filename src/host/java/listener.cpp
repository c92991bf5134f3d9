/*
 * Lets Java code call native handlers through proxy objects. `GetProxy` hands out a listener's
 * living proxy or makes a new one; the first one made also defines the handler class from bytes
 * put together in memory. A call on a proxy enters at `NativeInvoke`, and `Dispatch` either
 * answers it as `Object` would or passes it to the listener found by the proxy's identity. In the
 * shared `state`, one lock guards the list of proxies and the other lets `SilenceListeners` wait
 * for running calls.
 */
#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "host/java/jni_support.h"

// A listener is a java.lang.reflect.Proxy whose invocation handler has a native `invoke`.
namespace skiff::host::java {
namespace {

constexpr const char* kHandlerClass = "skiff/host/NativeHandler";
constexpr const char* kInvokeSignature =
    "(Ljava/lang/Object;Ljava/lang/reflect/Method;[Ljava/lang/Object;)Ljava/lang/Object;";

// The weak reference leaves the proxy's life to Java. The listener, and with it the handler, is
// kept until `GetProxy` finds the proxy collected.
struct Proxy {
    jweak object;
    Listener listener;
};

struct State {
    jclass handlerClass = nullptr;
    std::mutex proxiesLock;
    std::vector<Proxy> proxies;
    /// Shared by the listener calls under way.
    std::shared_mutex callsLock;
    std::atomic<bool> isSilenced = false;
};

// Never destroyed: Java's threads run on while the process's statics go.
State& state = *new State;

/// The class file of `final class NativeHandler implements InvocationHandler { public native Object invoke(...); }`.
/// Having no code at all, it is short enough to write out, which spares the client a Java compiler and a jar.
std::string MakeHandlerClassFile() {
    constexpr int kUtf8Tag = 1, kClassTag = 7, kJava6 = 50;
    constexpr int kPublic = 0x1, kFinal = 0x10, kSuper = 0x20, kNative = 0x100;
    // Indexes into the constant pool, which count from 1 and must follow the order of writing
    // below: five texts, then three classes. `ConstantCount` is 9 for 8 entries, since the format
    // wants one more than there are.
    enum Constant {
        ThisName = 1,
        BaseName,
        InterfaceName,
        MethodName,
        MethodSignature,
        This,
        Base,
        Interface,
        ConstantCount
    };

    std::string bytes = "\xCA\xFE\xBA\xBE";
    const auto put = [&](std::initializer_list<int> words) {
        // Two bytes each, high byte first: 0x31 becomes 00 31.
        for (const int word : words) bytes += {static_cast<char>(word >> 8), static_cast<char>(word)};
    };
    put({0, kJava6, ConstantCount});
    // A text entry is a tag, a two-byte length and the bytes: the handler class's 24 characters
    // give 01 00 18, then the name.
    for (const std::string_view text :
         {kHandlerClass, "java/lang/Object", "java/lang/reflect/InvocationHandler", "invoke", kInvokeSignature}) {
        bytes += kUtf8Tag;
        put({static_cast<int>(text.size())});
        bytes += text;
    }
    for (const int name : {ThisName, BaseName, InterfaceName}) {
        bytes += kClassTag;
        put({name});
    }
    put({kPublic | kFinal | kSuper, This, Base, /*interfaces*/ 1, Interface, /*fields*/ 0});
    // A native method needs no code attribute. No constructor is written either, which is why
    // `MakeProxy` uses `AllocObject`.
    put({/*methods*/ 1, kPublic | kNative, MethodName, MethodSignature, /*its attributes*/ 0,
         /*the class's attributes*/ 0});
    return bytes;
}

std::optional<Listener> FindListener(JNIEnv* env, jobject proxy) {
    const std::lock_guard lock(state.proxiesLock);
    // JNI compares identity here; Java's `equals` would come back into `Dispatch`. The listener is
    // copied out so that its handler runs without this lock, which `GetProxy` takes too.
    const auto found =
        std::ranges::find_if(state.proxies, [&](const Proxy& each) { return env->IsSameObject(each.object, proxy); });
    return found == state.proxies.end() ? std::nullopt : std::optional(found->listener);
}

/// A proxy forwards three methods of `Object` as well; the handler, of which each proxy has its own, lends it its
/// identity.
jobject AnswerAsObject(JNIEnv* env, jobject handler, jobject proxy, std::string_view method, jobjectArray arguments) {
    if (method == "toString") return detail::CallGetter(env, handler, "toString", "()Ljava/lang/String;");
    const bool isEquals = method == "equals";
    jvalue answer{};
    if (isEquals) {
        answer.z = env->IsSameObject(proxy, env->GetObjectArrayElement(arguments, 0));
    } else {
        answer.i = env->CallIntMethod(handler, env->GetMethodID(state.handlerClass, "hashCode", "()I"));
    }
    jclass box = detail::FindClass(env, isEquals ? "java.lang.Boolean" : "java.lang.Integer");
    const char* signature = isEquals ? "(Z)Ljava/lang/Boolean;" : "(I)Ljava/lang/Integer;";
    // The proxy unboxes the answer into a primitive result, so null would throw in the caller.
    return env->CallStaticObjectMethodA(box, env->GetStaticMethodID(box, "valueOf", signature), &answer);
}

jobject Dispatch(JNIEnv* env, jobject handler, jobject proxy, jobject method, jobjectArray arguments) {
    const std::string name =
        detail::ToText(env, static_cast<jstring>(detail::CallGetter(env, method, "getName", "()Ljava/lang/String;")));
    jobject declarer = detail::CallGetter(env, method, "getDeclaringClass", "()Ljava/lang/Class;");
    // Goes by the declaring class, so an interface's own `toString(int)` still reaches the
    // listener. Standing before the silencing check, it lets silenced proxies go on answering as
    // objects.
    if (env->IsSameObject(declarer, detail::FindClass(env, "java.lang.Object"))) {
        return AnswerAsObject(env, handler, proxy, name, arguments);
    }

    // Held until the handler returns, which is what `SilenceListeners` waits for; being shared, it
    // lets calls run side by side.
    const std::shared_lock call(state.callsLock);
    if (state.isSilenced) return nullptr;
    Arguments values;
    // A method without parameters comes with a null array, not an empty one.
    for (jsize i = 0, count = arguments ? env->GetArrayLength(arguments) : 0; i < count; ++i) {
        values.push_back(detail::FromJava(env, env->GetObjectArrayElement(arguments, i)));
    }
    if (const auto listener = FindListener(env, proxy)) listener->Invoke(name, values);
    return nullptr;
}

jobject JNICALL NativeInvoke(JNIEnv* env, jobject handler, jobject proxy, jobject method,
                             jobjectArray arguments) noexcept {
    // C++ exceptions must not cross Java's frames. An unchecked Java exception takes their place,
    // since interface methods need not declare it.
    try {
        return Dispatch(env, handler, proxy, method, arguments);
    } catch (const std::exception& error) {
        env->ThrowNew(env->FindClass("java/lang/IllegalArgumentException"), error.what());
        return nullptr;
    }
}

void DefineHandlerClass(JNIEnv* env) {
    const std::string file = MakeHandlerClassFile();
    jclass type = env->DefineClass(kHandlerClass, nullptr, reinterpret_cast<const jbyte*>(file.data()),
                                   static_cast<jsize>(file.size()));
    detail::ThrowIfPending(env);
    const JNINativeMethod invoke{const_cast<char*>("invoke"), const_cast<char*>(kInvokeSignature),
                                 reinterpret_cast<void*>(&NativeInvoke)};
    env->RegisterNatives(type, &invoke, 1);
    detail::ThrowIfPending(env);
    state.handlerClass = static_cast<jclass>(env->NewGlobalRef(type));
}

jobject MakeProxy(JNIEnv* env, std::string_view interfaceName) {
    if (!state.handlerClass) DefineHandlerClass(env);
    jclass interface = detail::FindClass(env, interfaceName);
    // The proxy class must be defined where its interface is visible, hence the interface's own
    // loader.
    jobject loader = detail::CallGetter(env, interface, "getClassLoader", "()Ljava/lang/ClassLoader;");
    jobjectArray interfaces = env->NewObjectArray(1, env->GetObjectClass(interface), interface);
    jclass factory = detail::FindClass(env, "java.lang.reflect.Proxy");
    const jmethodID create = env->GetStaticMethodID(
        factory, "newProxyInstance",
        "(Ljava/lang/ClassLoader;[Ljava/lang/Class;Ljava/lang/reflect/InvocationHandler;)Ljava/lang/Object;");
    jobject proxy =
        env->CallStaticObjectMethod(factory, create, loader, interfaces, env->AllocObject(state.handlerClass));
    detail::ThrowIfPending(env);
    return proxy;
}

}  // namespace

// Copies of a listener share one body, and equality compares that pointer: two listeners built
// alike are still different.
struct Listener::Body {
    std::string interfaceName;
    Handler handler;
};

Listener::Listener(std::string interfaceName, Handler handler)
    : body(std::make_shared<Body>(std::move(interfaceName), std::move(handler))) {}

void Listener::Invoke(std::string_view method, const Arguments& arguments) const {
    body->handler(method, arguments);
}

const std::string& Listener::GetInterfaceName() const {
    return body->interfaceName;
}

// The lock is held throughout, so two threads cannot make two proxies for one listener. The sweep
// may destroy handlers under it, so a handler's destructor must not come back here.
jobject detail::GetProxy(JNIEnv* env, const Listener& listener) {
    const std::lock_guard lock(state.proxiesLock);
    std::erase_if(state.proxies, [env](const Proxy& proxy) {
        const bool isCollected = env->IsSameObject(proxy.object, nullptr);
        if (isCollected) env->DeleteWeakGlobalRef(proxy.object);
        return isCollected;
    });
    for (const Proxy& known : state.proxies) {
        // `NewLocalRef` gives null for a proxy collected since the sweep, and a new one is made;
        // otherwise it keeps the proxy alive for the caller.
        if (jobject alive = known.listener == listener ? env->NewLocalRef(known.object) : nullptr) return alive;
    }
    jobject proxy = MakeProxy(env, listener.GetInterfaceName());
    state.proxies.push_back({env->NewWeakGlobalRef(proxy), listener});
    return proxy;
}

void SilenceListeners() {
    // The flag goes first, so that later calls turn back; the exclusive lock then comes once the
    // running ones have left. A handler must not call this, as it would wait for itself.
    state.isSilenced = true;
    const std::unique_lock noCalls(state.callsLock);
}

namespace detail {

void HearListeners() {
    // Calls dropped in the meantime are not made up for.
    state.isSilenced = false;
}

}  // namespace detail

}  // namespace skiff::host::java
