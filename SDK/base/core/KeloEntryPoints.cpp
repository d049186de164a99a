#include "KeloEntryPoints.h"

#include "ApiRaise.h"
#include "BaseErrorInfo.h"
#include "ErrorBoundary.h"
#include "ErrorLogForm.h"
#include "InterfaceIds.h"
#include "KeloAPI.h"
#include "KeloI18n.h"
#include "KeloInternalUtils.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <cstring>

using namespace kelo;

namespace {
const char KELO_ENTRY_POINTS_UNIT[] = "KeloEntryPoints";
const size_t MAX_SOURCE = 511;

std::string assertionText(const char* description, const char* file, int32_t line) {
    const char* fileText = file ? file : "(no filename provided)";
    const char* descriptionText = description ? description : "(no description provided)";
    const std::string lineText = decimalText(line);
    ACE_CString text;
    if (KeloI18n::instance()->i18n(messageIdOf(KELO_E_ASSERTION), vor::ArgList{fileText, lineText.c_str(),
                                                                                 descriptionText},
                                   text) == 0)
        return std::string(text.c_str(), text.length());
    return std::string("file : ") + fileText + ", line : " + lineText + ", " + descriptionText;
}
}  // namespace

extern "C" {

int32_t keloInitialize(void) {
    return runBoundary(KELO_ENTRY_POINTS_UNIT, __LINE__, []() -> int32_t {
        KeloAPI::initialize();
        return 0;
    });
}

int32_t keloUninitialize(void) {
    return runBoundary(KELO_ENTRY_POINTS_UNIT, __LINE__, []() -> int32_t {
        KeloAPI::uninitialize();
        return 0;
    });
}

int32_t keloSetException(kelo::IException* exception) {
    return runShortGuard([&]() -> int32_t {
        KeloAPI::getTLS()->set(exception);
        return 0;
    });
}

int32_t keloGetException(kelo::IException** exception) {
    return runShortGuard([&]() -> int32_t {
        // Raised as a null argument; this export reports it as 0x80000001.
        if (!exception) raise(KELO_E_NULL_ARGUMENT, "exception", KELO_ENTRY_POINTS_UNIT, __LINE__);
        *exception = KeloAPI::getTLS()->take();
        return 0;
    });
}

int32_t keloCreateException(int32_t code, const char* description, const char* file, int32_t line,
                            kelo::IException** exception) {
    return runShortGuard([&]() -> int32_t {
        // Null-argument errors, which this export, keeping no last exception,
        // reports as 0x80000001.
        if (!description) raise(KELO_E_NULL_ARGUMENT, "descrition", KELO_ENTRY_POINTS_UNIT, __LINE__);
        if (!exception) raise(KELO_E_NULL_ARGUMENT, "exception pointer", KELO_ENTRY_POINTS_UNIT, __LINE__);
        *exception = nullptr;
        IException* made = nullptr;
        int32_t result = BaseErrorInfo::createInstance(IID_IException, reinterpret_cast<void**>(&made));
        if (result < 0) return result;
        if (!made) return KELO_E_UNEXPECTED;
        char source[MAX_SOURCE + 1];
        std::snprintf(source, sizeof source, "%s : %ld", file ? file : "", static_cast<long>(line));
        if ((result = made->setCode(code)) < 0 || (result = made->setDescription(description)) < 0 ||
            (result = made->setSource(source)) < 0) {
            made->Release();
            return result;
        }
        *exception = made;
        return 0;
    });
}

int32_t keloAssert(bool condition, const char* description, const char* file, int32_t line, uint32_t flags) {
    if (condition) return 0;
    return runBoundary(KELO_ENTRY_POINTS_UNIT, __LINE__, [&]() -> int32_t {
        const std::string text = assertionText(description, file, line);
        RaisedException report;
        int32_t result = keloCreateException(KELO_E_ASSERTION, text.c_str(), file ? file : "", line, &report);
        if (result < 0) throw result;
        // Without a desktop the report goes to standard error.
        if (flags & KELO_ASSERT_SHOW) std::fprintf(stderr, "Kelo Assetion Failed: %s\n", text.c_str());
        if (flags & KELO_ASSERT_LOG) logException(log4cxx::Logger::getLogger("api.base"), report.get());
        if (flags & KELO_ASSERT_RAISE) throw report;
        return 0;
    });
}

}  // extern "C"
