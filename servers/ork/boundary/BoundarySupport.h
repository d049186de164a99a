#ifndef SERVERS_ORK_BOUNDARY_BOUNDARYSUPPORT_H
#define SERVERS_ORK_BOUNDARY_BOUNDARYSUPPORT_H

#include "common/logging/ErrorLog.h"
#include "base/VorException.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>
#include <string_view>

// What the boundary manager and its elements share: their lock holds, the
// entry and exit trace lines, number texts and the catch-log-return rule.
namespace boundary_support {

// Holds a recursive lock for a scope; a lock that cannot be taken raises
// 0xB4005029 with the lock's name.
class LockHold {
public:
    LockHold(ACE_Recursive_Thread_Mutex& lock, const char* name);
    ~LockHold();
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    ACE_Recursive_Thread_Mutex& lock_;
};

// "<operation> ... Entered" and "<operation> ... Exiting" at DEBUG.
class Trace {
public:
    Trace(const log4cxx::LoggerPtr& logger, const char* operation);
    ~Trace();

private:
    const log4cxx::LoggerPtr& logger_;
    const char* operation_;
};

// The number as "%g", at most 15 characters.
ACE_CString numberText(double value);
ACE_CString decimalText(uint64_t value);

// The text's first field of non-blanks, after any blanks, read in place: the
// readers of the kernel's text files skip a string stream for every line.
std::string_view firstField(const char* text);

// The catalogue text of the message id filled with the arguments; without
// a catalogue entry, the id and the arguments.
ACE_CString messageText(int32_t messageId, const vor::ArgList& arguments);

// Logs "<operation> invalid pointer encountered [<operation>.<parameter>]"
// at ERROR and raises 0xB400502B with "<operation>.<parameter>".
[[noreturn]] void rejectNullPointer(const log4cxx::LoggerPtr& logger, const char* operation, const char* parameter);

// Runs the body under the operation's trace; whatever it raises becomes the
// returned code and the thread's last error, logged at WARN.
template <class Body>
int32_t guarded(const log4cxx::LoggerPtr& logger, const char* operation, Body&& body) {
    Trace trace(logger, operation);
    const int32_t result = VOR_GUARDED(body);
    if (result < 0) vor::logLastError(logger, log4cxx::Level::getWarn());
    return result;
}

}  // namespace boundary_support

#endif
