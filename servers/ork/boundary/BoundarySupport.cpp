#include "servers/ork/boundary/BoundarySupport.h"

#include "servers/ork/boundary/BoundaryErrors.h"
#include "base/KeloI18n.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

namespace boundary_support {

LockHold::LockHold(ACE_Recursive_Thread_Mutex& lock, const char* name) : lock_(lock) {
    if (lock_.acquire() != 0) vor::throwError(boundary_error::LOCK_FAILED, "", VOR_LOCATION, vor::ArgList{name});
}

LockHold::~LockHold() { lock_.release(); }

Trace::Trace(const log4cxx::LoggerPtr& logger, const char* operation) : logger_(logger), operation_(operation) {
    LOG4CXX_DEBUG(logger_, operation_ << " ... Entered");
}

Trace::~Trace() { LOG4CXX_DEBUG(logger_, operation_ << " ... Exiting"); }

ACE_CString numberText(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

ACE_CString decimalText(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}

ACE_CString messageText(int32_t messageId, const vor::ArgList& arguments) {
    ACE_CString text = vor::formatMessageArgs(messageId, arguments);
    if (text.length() > 0) return text;
    text = "[" + decimalText(static_cast<uint64_t>(messageId)) + "]";
    for (const ACE_CString& argument : arguments) text += " " + argument;
    return text;
}

void rejectNullPointer(const log4cxx::LoggerPtr& logger, const char* operation, const char* parameter) {
    const ACE_CString where = ACE_CString(operation) + "." + parameter;
    LOG4CXX_ERROR(logger, operation << " invalid pointer encountered [" << where.c_str() << "]");
    vor::throwError(boundary_error::NULL_POINTER, "", VOR_LOCATION, vor::ArgList{where});
}

std::string_view firstField(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const char* end = text;
    while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
    return std::string_view(text, static_cast<size_t>(end - text));
}

}  // namespace boundary_support
