#ifndef COMMON_VOREXCEPTION_H
#define COMMON_VOREXCEPTION_H

#include "base/ErrorCodes.h"
#include "base/Referable.h"
#include "base/VorErrorInfo.h"

#include <exception>

// The thrown object, always by pointer. Its destructor leaves the error
// object alone: the catcher takes it over, then deletes the exception.
class VorException : public Referable {
public:
    VorException(int32_t code, IVorErrorInfo* error) : code_(code), error_(error) {}
    int32_t getCode() const { return code_; }
    IVorErrorInfo* getErrorInfo() const { return error_; }

private:
    int32_t code_;
    IVorErrorInfo* error_;
};

namespace vor {

// "<source file name>:<line>", the location every raiser records.
ACE_CString location(const char* file, long line);

[[noreturn]] void throwError(int32_t code, const ACE_CString& name, const ACE_CString& location,
                             const ArgList& arguments = ArgList());
// Throws the given object again; the code is -1 when it is null.
[[noreturn]] void rethrowError(IVorErrorInfo* error);

// The calling thread's last error. take hands ownership to the caller; set
// deletes what was held and keeps the given object (null clears the slot).
IVorErrorInfo* takeLastError();
void setLastError(IVorErrorInfo* error);

// Keep a caught exception as the thread's last error and return its code.
int32_t storeCaught(VorException* exception);
int32_t storeCaught(const std::exception& exception, const ACE_CString& location);
int32_t storeCaughtUnknown(const ACE_CString& location);

// The guarded-operation pattern: clears the last error, runs the body and
// turns whatever it throws into a code with the error kept as the last error.
// The body returns the operation's own result (0 on success).
template <class Body>
int32_t runGuarded(const char* file, long line, Body&& body) {
    setLastError(nullptr);
    try {
        return body();
    } catch (VorException* e) {
        return storeCaught(e);
    } catch (const std::exception& e) {
        return storeCaught(e, location(file, line));
    } catch (...) {
        return storeCaughtUnknown(location(file, line));
    }
}

}  // namespace vor

#define VOR_LOCATION vor::location(__FILE__, __LINE__)
#define VOR_GUARDED(body) vor::runGuarded(__FILE__, __LINE__, body)

#endif
