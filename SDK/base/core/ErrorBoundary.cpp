#include "ErrorBoundary.h"

#include "KeloEntryPoints.h"

namespace kelo {

namespace {
int32_t keepNew(int32_t code, const char* description, const char* unit, long line) {
    IException* made = nullptr;
    if (keloCreateException(code, description, unit, static_cast<int32_t>(line), &made) >= 0) keloSetException(made);
    return code;
}
}  // namespace

int32_t keepRaised(RaisedException& raised, const char* unit, long line) {
    if (!raised) return keepUnexpected(unit, line);
    int32_t code = KELO_E_UNEXPECTED;
    if (raised->getCode(&code) < 0) code = KELO_E_UNEXPECTED;
    keloSetException(raised.detach());
    return code;
}

int32_t keepRaisedCode(int32_t code, const char* unit, long line) {
    return keepNew(code, "... no additional details available", unit, line);
}

int32_t keepUnexpected(const char* unit, long line) {
    return keepNew(KELO_E_UNEXPECTED, "Unexpected Exception Caught", unit, line);
}

}  // namespace kelo
