#ifndef KELODEPLOY_DEPLOYMESSAGES_H
#define KELODEPLOY_DEPLOYMESSAGES_H

#include "base/VorErrorInfo.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>

// The codes of the install classes (runner, extraction, descriptor,
// properties, install module) and their catalogue lines.
namespace deployment {

const int32_t DESCRIPTOR_ERROR = static_cast<int32_t>(0x870153dbu);        // 87003
const int32_t GENERAL_FAILURE = static_cast<int32_t>(0x870153deu);         // 87006
const int32_t REMOVE_DIR_FAILED = static_cast<int32_t>(0x870153e5u);       // 87013
const int32_t INSTALL_TIMED_OUT_ERROR = static_cast<int32_t>(0x870153e7u); // 87015
const int32_t INSTALL_NOT_STARTED_ERROR = static_cast<int32_t>(0x870153e8u);
const int32_t INSTALL_EXIT_CODE_ERROR = static_cast<int32_t>(0x870153e9u);
const int32_t UNINSTALL_TIMED_OUT_ERROR = static_cast<int32_t>(0x870153eau);
const int32_t UNINSTALL_NOT_STARTED_ERROR = static_cast<int32_t>(0x870153ebu);
const int32_t UNINSTALL_EXIT_CODE_ERROR = static_cast<int32_t>(0x870153ecu); // 87020
const int32_t NO_ROOT_DIR = static_cast<int32_t>(0x870153edu);               // 87021
const int32_t VERIFY_DIR_NOT_CREATED = static_cast<int32_t>(0xc70153f1u);    // 87025
const int32_t INSTALL_TIMED_OUT = static_cast<int32_t>(0xc701540bu);         // 87051
const int32_t INSTALL_EXIT_CODE = static_cast<int32_t>(0xc701540cu);         // 87052
const int32_t NO_MODULE_DIR = static_cast<int32_t>(0xc701540du);             // 87053
const int32_t UNPACK_FAILED = static_cast<int32_t>(0xc701540eu);             // 87054
const int32_t PARSE_FAILED = static_cast<int32_t>(0xc701540fu);              // 87055
const int32_t MODULE_DIR_EXISTS = static_cast<int32_t>(0xc7015412u);         // 87058
const int32_t INSTALL_NOT_STARTED = static_cast<int32_t>(0xc7015413u);       // 87059
const int32_t MODULE_DIR_NOT_CREATED = static_cast<int32_t>(0xc7015415u);    // 87061
const int32_t STD_EXCEPTION = static_cast<int32_t>(0x81000001u);
const int32_t UNKNOWN_EXCEPTION = static_cast<int32_t>(0xc0000000u);

// The catalogue text of the message filled with the texts, or "ERROR" when
// the lookup fails; the thread's last error is left as it was.
ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments);
// That text at ERROR.
void logCatalogue(const log4cxx::LoggerPtr& logger, int32_t messageId, const vor::ArgList& arguments);
// An error with an empty detail and name becomes the thread's last error.
void raise(int32_t code, const char* unit, long line, const vor::ArgList& arguments);
// The text of the calling thread's last system error.
ACE_CString lastSystemError();
// A decimal text.
ACE_CString decimal(long value);

}  // namespace deployment

#endif
