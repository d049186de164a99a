#include "ApiRaise.h"

#include "ErrorBoundary.h"
#include "ErrorLogForm.h"
#include "InterfaceSmartPtr.h"
#include "KeloEntryPoints.h"
#include "KeloI18n.h"
#include "VorException.h"

namespace kelo {

namespace {
RaisedException make(int32_t code, const std::string& description, const char* unit, long line) {
    RaisedException made;
    int32_t result = keloCreateException(code, description.c_str(), unit, static_cast<int32_t>(line), &made);
    if (result < 0) throw result;
    return made;
}
}  // namespace

RaisedException createError(int32_t code, const std::string& description, const char* unit, long line) {
    return make(code, description, unit, line);
}

void raise(int32_t code, const std::string& description, const char* unit, long line) {
    throw make(code, description, unit, line);
}

void raiseLogged(const log4cxx::LoggerPtr& logger, int32_t code, const std::string& description, const char* unit,
                 long line) {
    RaisedException made = make(code, description, unit, line);
    logException(logger, made.get());
    throw made;
}

void raiseLastOr(int32_t result, const std::string& description, const char* unit, long line) {
    RaisedException last;
    keloGetException(&last);
    if (last) throw last;
    raise(result, description, unit, line);
}

std::string catalogueText(int32_t messageId, const vor::ArgList& arguments, const char* fallback) {
    ACE_CString text;
    if (KeloI18n::instance()->i18n(messageId, arguments, text) != 0) {
        delete vor::takeLastError();
        return fallback ? fallback : "";
    }
    return std::string(text.c_str(), text.length());
}

std::string catalogueTextOrWarn(const log4cxx::LoggerPtr& logger, int32_t code, const vor::ArgList& arguments,
                                const char* fallback, const char* unit, long line) {
    ACE_CString text;
    if (KeloI18n::instance()->i18n(messageIdOf(code), arguments, text) == 0)
        return std::string(text.c_str(), text.length());
    delete vor::takeLastError();
    LOG4CXX_WARN(logger, "Couldn't resolve I18N error description for [HR:" << code << ", CODE:" << messageIdOf(code)
                                                                         << "]. Substituting harcoded error string. - {"
                                                                         << unit << ":" << line << "}");
    return fallback ? fallback : "";
}

void reportAssertion(bool condition, const char* description, const char* unit, long line) {
    if (condition) return;
    int32_t result = keloAssert(false, description, unit, static_cast<int32_t>(line), KELO_ASSERT_LOG);
    if (result < 0) raiseLastOr(result, "... general assertion failure", unit, line);
}

}  // namespace kelo

namespace kelo {

void reportHolderReleaseFailure() {
    try {
        reportAssertion(false, "InterfaceSmartPtr::release[Release threw]", "KeloInterfaces", __LINE__);
    } catch (...) {
        // Called from destructors: nothing may leave it.
    }
}

}  // namespace kelo
