#pragma once

#include <jni.h>

#include "host/java/java.h"

/// What the source files of the bridge share. Everything here returns local references and throws `Error`.
namespace skiff::host::java::detail {

/// The calling thread's environment; null on a thread that the machine does not know.
JNIEnv* FindEnv();

/// Turns a pending Java exception into an `Error`.
void ThrowIfPending(JNIEnv* env);

jclass FindClass(JNIEnv* env, std::string_view dottedName);
jstring ToJava(JNIEnv* env, std::string_view text);
std::string ToText(JNIEnv* env, jstring text);

/// Unboxes strings, booleans and numbers; keeps anything else as an `Object`.
Value FromJava(JNIEnv* env, jobject object);

/// Calls a method of the class library that takes nothing and returns an object.
jobject CallGetter(JNIEnv* env, jobject object, const char* method, const char* signature);

/// The Java object that stands for a listener.
jobject GetProxy(JNIEnv* env, const Listener& listener);
/// Lets listener calls through again after `SilenceListeners`.
void HearListeners();

}  // namespace skiff::host::java::detail
