#ifndef SDK_BASE_APIRAISE_H
#define SDK_BASE_APIRAISE_H

#include "SDK/base/public/IException.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "base/VorErrorInfo.h"

#include <log4cxx/logger.h>

#include <cstdint>
#include <string>

// Raising API errors: an error object made with keloCreateException (source
// "<unit> : <line>") thrown as an InterfaceSmartPtr<IException>.
namespace kelo {

// A new error object of the code and description with the source "<unit> : <line>".
InterfaceSmartPtr<IException> createError(int32_t code, const std::string& description, const char* unit, long line);

[[noreturn]] void raise(int32_t code, const std::string& description, const char* unit, long line);

// Logs the error at ERROR in the error-log form, then raises it.
[[noreturn]] void raiseLogged(const log4cxx::LoggerPtr& logger, int32_t code, const std::string& description,
                              const char* unit, long line);

// After a callee failed with result: raises the thread's last exception when
// there is one, otherwise a new error with the result and the description.
[[noreturn]] void raiseLastOr(int32_t result, const std::string& description, const char* unit, long line);

// The catalogue text of the message filled with the arguments, or the
// fallback text when the catalogue has none.
std::string catalogueText(int32_t messageId, const vor::ArgList& arguments, const char* fallback);

// The catalogue text of the code's message id filled with the arguments.
// When the catalogue has none, the logger warns "Couldn't resolve I18N error
// description for [HR:<code>, CODE:<message id>]. Substituting harcoded error
// string. - {<unit>:<line>}" (code as a signed decimal) and the fallback is used.
std::string catalogueTextOrWarn(const log4cxx::LoggerPtr& logger, int32_t code, const vor::ArgList& arguments,
                                const char* fallback, const char* unit, long line);

// A report-only assertion (keloAssert with the log flag): a false condition
// is logged at ERROR and the caller goes on; only when the report itself
// fails is "... general assertion failure" raised.
void reportAssertion(bool condition, const char* description, const char* unit, long line);

}  // namespace kelo

#endif
