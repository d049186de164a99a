#ifndef SDK_BASE_EXCEPTIONTRANSLATION_H
#define SDK_BASE_EXCEPTIONTRANSLATION_H

#include "SDK/base/public/IException.h"
#include "base/VorErrorInfo.h"

#include <cstdint>

// The API's error object and the runtime's error record, each made from the
// other. Both follow the short guard: failures come back as the result
// (mostly 0x80000001) after an assertion report, nothing is kept as the
// thread's last exception. *out is null on failure.
namespace kelo {

// Rebuilt from the record's data block when it carries one, else a fresh
// error object; then the record's code, the catalogue text of its code with
// its arguments, its location and its debug-action flag are set.
int32_t ikeloTranslateException(const IVorErrorInfo* error, IException** out);

// A new record: code, location = source, detail "IException", arguments
// [description], the debug-action flag; with an application error attached,
// its message and the exception's byte form as data, else the description as
// the message. The caller owns the record.
int32_t ikeloTranslateException(IException* exception, IVorErrorInfo** out);

}  // namespace kelo

#endif
