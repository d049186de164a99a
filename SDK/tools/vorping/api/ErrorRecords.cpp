#include "SDK/tools/vorping/api/ErrorRecords.h"

#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "common/logging/VorTraceDebugger.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace vorping_api {

namespace {

const int32_t kStandardFailure = static_cast<int32_t>(0x81000001u);
const int32_t kUnknownFailure = static_cast<int32_t>(0xC0000000u);

char kOutOfMemoryText[] = "Internal Error: Out of memory.";
vp_Error_Info kOutOfMemory = {kGenericFailure, kOutOfMemoryText};

// Never destroyed: an export may run while the process exits.
VOR_LOGGER_REF(exportLogger, "vorping.CInterface")

VOR_LOGGER_REF(helperLogger, "vorping.CInterface.Helpers")

// The record itself from the C heap, so that vp_freeErrorInfo releases it;
// the shared out-of-memory record when that fails.
vp_Error_Info* newRecord(int32_t code, const char* message) {
    vp_Error_Info* record = static_cast<vp_Error_Info*>(std::calloc(1, sizeof(vp_Error_Info)));
    char* text = strdup(message != nullptr ? message : "");
    if (record == nullptr || text == nullptr) {
        std::free(record);
        std::free(text);
        return &kOutOfMemory;
    }
    record->code = code;
    record->message = text;
    return record;
}

}  // namespace

vp_Error_Info* outOfMemoryRecord() { return &kOutOfMemory; }

bool isOutOfMemoryRecord(const vp_Error_Info* record) { return record == &kOutOfMemory; }

void throwOutOfMemory() { throw &kOutOfMemory; }

// The helpers hold their bodies in a plain guard rather than the export
// wrapper: the wrapper itself calls getError, and a helper that fails can
// only mean exhausted memory.
vp_Error_Info* getError(IVorErrorInfo* error) {
    VorTraceDebugger trace(helperLogger(), "getError()");
    if (error == nullptr) return nullptr;
    try {
        const int32_t code = error->getCode() & 0xFFFFFF;
        ACE_CString text;
        KeloI18n::instance()->i18n(code, error->getArguments(), text);
        return newRecord(code, text.c_str());
    } catch (...) {
        return &kOutOfMemory;
    }
}

vp_Error_Info* getError(const kelo::KeloException& error) {
    VorTraceDebugger trace(helperLogger(), "getError(keloError)");
    return newRecord(error.getErrorCode(), error.what());
}

vp_Error_Info* getError(const kelo::KeloExceptionPtr& error) {
    VorTraceDebugger trace(helperLogger(), "getError(exp)");
    if (!error) return nullptr;
    return newRecord(error->getErrorCode(), error->what());
}

vp_Error_Info* cloneError(const vp_Error_Info* error) {
    VorTraceDebugger trace(helperLogger(), "cloneError()");
    if (error == nullptr) return nullptr;
    if (error == &kOutOfMemory) return &kOutOfMemory;
    return newRecord(error->code, error->message);
}

vp_Task_Result* cloneResult(const vp_Task_Result* results) {
    VorTraceDebugger trace(helperLogger(), "cloneResult()");
    if (results == nullptr) return nullptr;
    vp_Task_Result* copy = static_cast<vp_Task_Result*>(std::calloc(2, sizeof(vp_Task_Result)));
    if (copy == nullptr) return nullptr;
    copy[0] = results[0];
    copy[0].taskId = results[0].taskId != nullptr ? strdup(results[0].taskId) : nullptr;
    copy[0].computeHost = results[0].computeHost != nullptr ? strdup(results[0].computeHost) : nullptr;
    if ((results[0].taskId != nullptr && copy[0].taskId == nullptr) ||
        (results[0].computeHost != nullptr && copy[0].computeHost == nullptr)) {
        std::free(copy[0].taskId);
        std::free(copy[0].computeHost);
        std::free(copy);
        return nullptr;
    }
    return copy;
}

void throwGenericFailure(const char* format, ...) {
    VorTraceDebugger trace(helperLogger(), "throwGenericFailure()");
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    throw newRecord(kGenericFailure, buffer);
}

vp_Error_Info* runExport(const char* name, void (*body)(void*), void* context) {
    VorTraceDebugger trace(exportLogger(), name);
    delete vor::takeLastError();
    int32_t status = 0;
    vp_Error_Info* result = nullptr;
    try {
        body(context);
    } catch (vp_Error_Info* record) {
        result = record;
    } catch (const kelo::KeloException& error) {
        result = getError(error);
    } catch (VorException* error) {
        status = error->getCode();
        vor::setLastError(error->getErrorInfo());
        delete error;
    } catch (const std::exception& error) {
        status = kStandardFailure;
        vor::setLastError(new VorErrorInfo(kStandardFailure, VOR_LOCATION, "", error.what(), vor::ArgList()));
    } catch (...) {
        status = kUnknownFailure;
        vor::setLastError(new VorErrorInfo(kUnknownFailure, VOR_LOCATION, "", "", vor::ArgList()));
    }
    if (status < 0 && result == nullptr) {
        IVorErrorInfo* error = vor::takeLastError();
        if (error != nullptr) {
            result = getError(error);
            delete error;
        }
    }
    return result;
}

}  // namespace vorping_api
