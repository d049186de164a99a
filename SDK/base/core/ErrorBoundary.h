#ifndef SDK_BASE_ERRORBOUNDARY_H
#define SDK_BASE_ERRORBOUNDARY_H

#include "SDK/base/public/IException.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/core/KeloErrors.h"

#include <cstdint>

// How a failure thrown inside the API becomes a result code.
namespace kelo {

typedef InterfaceSmartPtr<IException> RaisedException;

// The three cases of the boundary rule; each keeps an error object as the
// thread's last exception and returns the code.
int32_t keepRaised(RaisedException& raised, const char* unit, long line);
int32_t keepRaisedCode(int32_t code, const char* unit, long line);   // "... no additional details available"
int32_t keepUnexpected(const char* unit, long line);                 // 0x80000001 "Unexpected Exception Caught"

// The boundary rule of every interface method and internal entry point: the
// body's result, or the code of what it threw with the error object left as
// the calling thread's last exception.
template <class Body>
int32_t runBoundary(const char* unit, long line, Body&& body) {
    try {
        return body();
    } catch (RaisedException& raised) {
        return keepRaised(raised, unit, line);
    } catch (int32_t code) {
        return keepRaisedCode(code, unit, line);
    } catch (...) {
        return keepUnexpected(unit, line);
    }
}

// The short guard of the error object's own operations: a thrown integer is
// the result, anything else 0x80000001; no error object is made or kept.
template <class Body>
int32_t runShortGuard(Body&& body) {
    try {
        return body();
    } catch (int32_t code) {
        return code;
    } catch (...) {
        return KELO_E_UNEXPECTED;
    }
}

}  // namespace kelo

#endif
