#ifndef SDK_JAVA_NATIVE_JAVAERRORS_H
#define SDK_JAVA_NATIVE_JAVAERRORS_H

#include "SDK/base/public/IException.h"
#include "SDK/cpp/KeloInterfaceSmartPtr.h"

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelojni {

// Errors travel inside the natives as thrown holders of an error object.
using ErrorPtr = kelo::InterfaceSmartPtr<kelo::IException>;

constexpr int32_t E_UNEXPECTED = static_cast<int32_t>(0x80000001u);
constexpr int32_t E_NULL_ARGUMENT = static_cast<int32_t>(0x86004E35u);
constexpr int32_t E_STREAM_READ = static_cast<int32_t>(0x86004E47u);
constexpr int32_t E_CLASS_NOT_FOUND = static_cast<int32_t>(0x8600510Fu);
constexpr int32_t E_METHOD_NOT_FOUND = static_cast<int32_t>(0x86005111u);
constexpr int32_t E_NO_MEMORY = static_cast<int32_t>(0x86005112u);
constexpr int32_t E_SECURITY_CALLBACK_THREW = static_cast<int32_t>(0x86005117u);
constexpr int32_t E_SYNCHRONIZATION = static_cast<int32_t>(0x86005119u);
constexpr int32_t E_EMPTY_QUEUE = static_cast<int32_t>(0x8600511Au);
constexpr int32_t E_INVALID_PARAMETER = static_cast<int32_t>(0x8600511Bu);

// Throws a new error object with the code, description, module and line.
[[noreturn]] void raiseError(int32_t code, const std::string& description, const char* module, int line);
// The error of a catalogue message: its text, or the fallback text unfilled.
[[noreturn]] void raiseCatalogueError(int32_t code, const std::vector<std::string>& args, const char* fallback,
                                      const char* module, int line);
// A kelobase call's negative result: throws the thread's last exception, or
// the bare code when the call left none. A result of 0 or more returns.
void raiseIfFailed(int32_t result);
// The "memory" failure of a Java object that could not be made: clears the
// pending Java exception and throws 0x86005112.
[[noreturn]] void raiseNoMemory(JNIEnv* env, const char* module, int line);

// The native call guard's three handlers: each keeps the failure as the
// thread's last exception and returns its code.
int32_t keepError(ErrorPtr& error);
int32_t keepCode(int32_t code, const char* module, int line);
int32_t keepUnexpected(const char* module, int line);

// Runs the body of a native; 0, or the code of what it threw with the failure
// kept as the thread's last exception. Nothing escapes.
template <class Body>
int32_t guarded(const char* module, int line, Body&& body) noexcept {
    try {
        body();
        return 0;
    } catch (ErrorPtr& error) {
        return keepError(error);
    } catch (int32_t code) {
        return keepCode(code, module, line);
    } catch (...) {
        return keepUnexpected(module, line);
    }
}

// For a native that reports to Java: a negative code becomes a thrown Java
// exception built from the thread's last exception.
void reportToJava(JNIEnv* env, int32_t code, const char* module, int line);

}  // namespace kelojni

#endif
