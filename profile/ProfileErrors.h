#ifndef PROFILE_PROFILEERRORS_H
#define PROFILE_PROFILEERRORS_H

#include <cstdint>

// The codes the application profile raises. Reading errors of the document
// and its elements carry component 9, consistency checks across elements
// component 8.
namespace profile_error {

constexpr int32_t NO_PROFILE_TEXT = static_cast<int32_t>(0x89007d03);
constexpr int32_t XML_ERROR = static_cast<int32_t>(0x89007d05);
constexpr int32_t NO_DOCUMENT_ELEMENT = static_cast<int32_t>(0x89007d06);
constexpr int32_t NOT_AN_ELEMENT = static_cast<int32_t>(0x89007d07);
constexpr int32_t NODE_MISSING = static_cast<int32_t>(0x89007d1d);
constexpr int32_t NO_SUCH_SESSION_TYPE = static_cast<int32_t>(0x89007d20);
constexpr int32_t NO_SUCH_STORE = static_cast<int32_t>(0x89007d25);
constexpr int32_t WATER_MARKS_CROSSED = static_cast<int32_t>(0x89007d33);
constexpr int32_t PROFILE_DESTROYED = static_cast<int32_t>(0x89007d38);
constexpr int32_t TEP_SECTION_MISSING = static_cast<int32_t>(0x89007d5c);
constexpr int32_t TEP_OS_TYPES_MISSING = static_cast<int32_t>(0x89007d5d);
constexpr int32_t KELO_VERSION_MISSING = static_cast<int32_t>(0x89007d5f);
constexpr int32_t EXPIRY_TOO_LONG = static_cast<int32_t>(0x89007d60);
constexpr int32_t LINGER_TIME_TOO_LONG = static_cast<int32_t>(0x89007d61);
constexpr int32_t NO_BOUNDARY_MANAGER = static_cast<int32_t>(0x89007d62);

constexpr int32_t SESSION_HISTORY_NEEDED = static_cast<int32_t>(0x88007d2d);
constexpr int32_t PACKAGE_NEEDED = static_cast<int32_t>(0x88007d39);
constexpr int32_t SECOND_DEFAULT_SERVICE = static_cast<int32_t>(0x88007d3a);
constexpr int32_t DUPLICATE_SERVICE = static_cast<int32_t>(0x88007d3b);
constexpr int32_t NO_DEFAULT_SERVICE = static_cast<int32_t>(0x88007d3c);
constexpr int32_t NO_SUCH_SERVICE = static_cast<int32_t>(0x88007d3d);
constexpr int32_t MIXED_CONTROL_FORMS = static_cast<int32_t>(0x88007d3e);
constexpr int32_t RETURN_NOT_ALLOWED = static_cast<int32_t>(0x88007d3f);
constexpr int32_t RETURN_WORKLOAD_NOT_ALLOWED = static_cast<int32_t>(0x88007d40);
constexpr int32_t EXCEPTION_NOT_ALLOWED = static_cast<int32_t>(0x88007d41);
constexpr int32_t EXCEPTION_WORKLOAD_NOT_ALLOWED = static_cast<int32_t>(0x88007d42);
constexpr int32_t EXCEPTION_KEEP_ALIVE = static_cast<int32_t>(0x88007d43);
constexpr int32_t TIMEOUT_WORKLOAD_NOT_ALLOWED = static_cast<int32_t>(0x88007d44);
constexpr int32_t TIMEOUT_SI_NOT_ALLOWED = static_cast<int32_t>(0x88007d45);
constexpr int32_t EXIT_NOT_ALLOWED = static_cast<int32_t>(0x88007d46);
constexpr int32_t EXIT_WORKLOAD_NOT_ALLOWED = static_cast<int32_t>(0x88007d47);
constexpr int32_t REGISTER_TIMEOUT_ZERO = static_cast<int32_t>(0x88007d48);
constexpr int32_t SECOND_TIMEOUT = static_cast<int32_t>(0x88007d4a);
constexpr int32_t SECOND_EXIT = static_cast<int32_t>(0x88007d4b);
constexpr int32_t DUPLICATE_RETURN = static_cast<int32_t>(0x88007d4c);
constexpr int32_t DUPLICATE_EXCEPTION = static_cast<int32_t>(0x88007d4d);
constexpr int32_t ACTION_REQUIRED = static_cast<int32_t>(0x88007d52);
constexpr int32_t PRE_EXEC_COMMAND = static_cast<int32_t>(0x88007d54);

constexpr int32_t UNKNOWN_PAGING_MODE = static_cast<int32_t>(0x890088d1);
constexpr int32_t UNKNOWN_PAGING_OPERATION = static_cast<int32_t>(0x890088d2);
constexpr int32_t UNKNOWN_STORE = static_cast<int32_t>(0x890088d3);
constexpr int32_t JOURNAL_ENTRY_TOO_LONG = static_cast<int32_t>(0x890088e0);
constexpr int32_t JOURNAL_ENTRY_INCOMPLETE = static_cast<int32_t>(0x890088e1);

}  // namespace profile_error

#endif
