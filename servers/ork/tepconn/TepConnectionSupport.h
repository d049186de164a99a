#ifndef SERVERS_ORK_TEPCONNECTIONSUPPORT_H
#define SERVERS_ORK_TEPCONNECTIONSUPPORT_H

// What the source files of the instance-manager connection object share:
// its logger, its error location and its trace forms. Not for use outside
// the connection object.

#include "base/ErrorCodes.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

namespace tepconn {

inline VOR_LOGGER_REF(logger, "ork.orkbackend.TepConnectionObject")

// A missing text prints as "0".
inline const char* textOf(const ACE_CString* text) { return text ? text->c_str() : "0"; }

// A missing error's name prints as "0".
inline const char* nameOf(const IVorErrorInfo* error) { return error ? error->getName().c_str() : "0"; }

// The catalogue text of the error filled with its arguments ("ERROR" when
// the catalogue has none); empty without an error.
ACE_CString errorText(const IVorErrorInfo* error);

// Whether the argument at the position (from 1) of the answer being received
// arrived whole: a cut answer (negative state) ends at its failed argument.
inline bool arrived(int32_t state, int32_t position) { return state == 0 || position < -state; }

}  // namespace tepconn

// "hr='<code>' severity='<1 when negative>' code='<message id>'", the result form of the traces.
#define TEP_RESULT(code) \
    "hr='" << (code) << "' severity='" << ((code) < 0 ? 1 : 0) << "' code='" << vor::messageId(code)

// Errors of the connection object are located in "TepConnectionObject".
#define TEP_LOCATION vor::location("TepConnectionObject", __LINE__)
// A soft assertion whose expression is only named (it cannot be evaluated).
#define TEP_ASSERT_FAILED(text) vor::assertFailed(text, __FILE__, __LINE__)
#define TEP_GUARDED(...) vor::runGuarded("TepConnectionObject", __LINE__, __VA_ARGS__)

#endif
