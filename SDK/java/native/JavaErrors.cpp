#include "SDK/java/native/JavaErrors.h"

#include "SDK/java/native/JavaApiUtils.h"
#include "SDK/java/native/JavaCatalogue.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelojni {

void raiseError(int32_t code, const std::string& description, const char* module, int line) {
    ErrorPtr error;
    if (keloCreateException(code, description.c_str(), module, line, &error) < 0 || error.isNull()) throw code;
    throw error;
}

void raiseCatalogueError(int32_t code, const std::vector<std::string>& args, const char* fallback, const char* module,
                         int line) {
    raiseError(code, catalogueText(code, args, fallback), module, line);
}

void raiseIfFailed(int32_t result) {
    if (result >= 0) return;
    ErrorPtr error;
    keloGetException(&error);
    if (error) throw error;
    throw result;
}

void raiseNoMemory(JNIEnv* env, const char* module, int line) {
    env->ExceptionClear();
    raiseCatalogueError(E_NO_MEMORY, {}, "Could not allocate memory", module, line);
}

int32_t keepError(ErrorPtr& error) {
    int32_t code = E_UNEXPECTED;
    if (error.isNull() || error->getCode(&code) < 0) code = E_UNEXPECTED;
    keloSetException(error.take());
    return code;
}

namespace {
int32_t keepNew(int32_t code, const char* description, const char* module, int line) {
    ErrorPtr error;
    if (keloCreateException(code, description, module, line, &error) >= 0) keloSetException(error.take());
    return code;
}
}  // namespace

int32_t keepCode(int32_t code, const char* module, int line) {
    return keepNew(code, "... no additional details available", module, line);
}

int32_t keepUnexpected(const char* module, int line) {
    return keepNew(E_UNEXPECTED, "Unexpected Exception Caught", module, line);
}

void reportToJava(JNIEnv* env, int32_t code, const char* module, int line) {
    if (code >= 0) return;
    ErrorPtr error;
    getLastKeloException(code, module, line, error);
    throwJavaException(error, env);
}

}  // namespace kelojni
