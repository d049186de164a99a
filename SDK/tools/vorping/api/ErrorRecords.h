#ifndef VORPING_API_ERRORRECORDS_H
#define VORPING_API_ERRORRECORDS_H

#include "SDK/tools/vorping/api/VorpingAPI.h"

#include "SDK/cpp/KeloException.h"
#include "base/VorErrorInfo.h"

#include <cstdint>

// The error records every export hands back, and the helpers that build,
// copy and throw them. A record the helpers cannot allocate is the shared
// out-of-memory record, which vp_freeErrorInfo leaves alone.
namespace vorping_api {

const int32_t kGenericFailure = 1;

vp_Error_Info* outOfMemoryRecord();
bool isOutOfMemoryRecord(const vp_Error_Info* record);
// Throws the out-of-memory record.
[[noreturn]] void throwOutOfMemory();

// Null for null; the code's low 24 bits and the catalogue text of that code.
vp_Error_Info* getError(IVorErrorInfo* error);
vp_Error_Info* getError(const kelo::KeloException& error);
// Null when the pointer is empty.
vp_Error_Info* getError(const kelo::KeloExceptionPtr& error);
vp_Error_Info* cloneError(const vp_Error_Info* error);
// A two-entry array copying the first entry of the given one; null for null.
vp_Task_Result* cloneResult(const vp_Task_Result* results);
// Formats into 1024 bytes and throws a record of code 1 with that text.
[[noreturn]] void throwGenericFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs the body of an export: whatever it throws becomes the returned
// record; null when it succeeded. The name is traced on entry and exit.
vp_Error_Info* runExport(const char* name, void (*body)(void*), void* context);

template <class Body>
vp_Error_Info* runExport(const char* name, Body&& body) {
    return runExport(name, [](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

}  // namespace vorping_api

#endif
