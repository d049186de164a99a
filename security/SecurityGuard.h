#ifndef SECURITY_SECURITYGUARD_H
#define SECURITY_SECURITYGUARD_H

#include "base/ErrorCodes.h"
#include "base/VorException.h"

#include <exception>

// The one convention of the security wrappers: every operation returns 0 or
// a negative code and throws nothing; a failure raised inside carries the
// location "<unit>:<line>" and becomes the thread's last error. The last
// error is not cleared on entry: an inner failure that an operation passes
// over stays there.
namespace vor_security {

ACE_CString location(const char* unit, long line);

// Raises the code as a VorException with an empty name and detail.
[[noreturn]] void raise(int32_t code, const char* unit, long line, const vor::ArgList& arguments = vor::ArgList());

// An inner operation's negative result: its error is taken out and raised
// again, so the inner code becomes the outer result.
void passOn(int32_t result);

template <class Body>
int32_t guarded(const char* unit, long line, Body&& body) {
    try {
        return body();
    } catch (VorException* e) {
        return vor::storeCaught(e);
    } catch (const std::exception& e) {
        return vor::storeCaught(e, location(unit, line));
    } catch (...) {
        return vor::storeCaughtUnknown(location(unit, line));
    }
}

}  // namespace vor_security

#endif
