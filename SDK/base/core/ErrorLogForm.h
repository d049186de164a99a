#ifndef SDK_BASE_ERRORLOGFORM_H
#define SDK_BASE_ERRORLOGFORM_H

#include "SDK/base/public/IException.h"

#include <log4cxx/logger.h>

#include <string>

namespace kelo {

// "<description> {(0x%08x:<1|0>, <component>, <message id>)@(<source>)}":
// 1 for a negative code, the component from bits 24 to 29, the message id
// from the low 24 bits, all decimal.
std::string errorLogText(IException* exception);

// Writes errorLogText at ERROR through the logger.
void logException(const log4cxx::LoggerPtr& logger, IException* exception);

}  // namespace kelo

#endif
