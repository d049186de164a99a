#ifndef SDK_CPP_KELOEXCEPTION_H
#define SDK_CPP_KELOEXCEPTION_H

#include "IException.h"
#include "KeloInterfaceSmartPtr.h"
#include "KeloReferable.h"
#include "KeloSmartPtr.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kelo {
inline namespace cppapi {

// The C++ API's exception. A kelobase failure always arrives as this class
// itself, made from the thread's error object: getInternalCode is the
// kelobase code, getErrorCode its low 24 bits (the message id). The
// subclasses are for user code to throw; FailureException and
// FatalException are the application errors a service container reports.
class KeloException : public KeloReferable {
public:
    KeloException();
    // From a kelobase error object: its description and code; with keep the
    // object itself stays attached (toIException).
    KeloException(const InterfaceSmartPtr<IException>& error, bool keep);
    // Copies keep every field, the internal code and the debug action
    // included: a copy reports what the original reports.
    KeloException(const KeloException& other);
    KeloException& operator=(const KeloException& other);
    virtual ~KeloException();

    virtual const char* getMessage() const;
    virtual int32_t getInternalCode() const;
    virtual int32_t getErrorCode() const;
    virtual const char* getErrorType() const;
    // A null text leaves the field null.
    virtual void setMessage(const char* message);
    virtual void setErrorCode(int32_t errorCode);
    virtual void setErrorType(const char* errorType);
    virtual void setCustomizedDebugActionApplied(bool applied);
    virtual bool isCustomizedDebugActionApplied() const;
    // Back to the defaults: no message, code 0, type "KeloException",
    // internal code 0x80000001, no error object, debug action true.
    virtual void reset();

    // The message, or "" when there is none.
    const char* what() const;
    // Whether the attached error object carries a service's application error.
    bool isAppErrorAttached() const;
    // A new exception (count 0) holding that application error's code,
    // message and type; null when none is attached.
    KeloException* getAppException() const;
    // The attached error object with a new reference; null when none.
    IException* toIException() const;

protected:
    void copyFrom(const KeloException& other);

private:
    std::unique_ptr<std::string> message_;
    int32_t errorCode_ = 0;
    std::unique_ptr<std::string> errorType_;
    int32_t internalCode_;
    InterfaceSmartPtr<IException> inner_;
    bool customizedDebugActionApplied_ = true;
};

#define KELO_DECLARE_EXCEPTION(Name, Base)     \
    class Name : public Base {                 \
    public:                                    \
        Name();                                \
        Name(const KeloException& other);      \
    };

// The application errors: recoverable and unrecoverable.
class FailureException : public KeloException {
public:
    FailureException();
    FailureException(const KeloException& other);
    FailureException(const char* message, int32_t errorCode);
    void setCustomizedDebugActionApplied(bool applied) override;
};

class FatalException : public KeloException {
public:
    FatalException();
    FatalException(const KeloException& other);
    FatalException(const char* message, int32_t errorCode);
    void setCustomizedDebugActionApplied(bool applied) override;
};

KELO_DECLARE_EXCEPTION(SecurityException, KeloException)
KELO_DECLARE_EXCEPTION(AuthenticationFailedException, SecurityException)
KELO_DECLARE_EXCEPTION(PermissionDeniedException, SecurityException)
KELO_DECLARE_EXCEPTION(SystemException, KeloException)
KELO_DECLARE_EXCEPTION(ConnectionException, SystemException)
KELO_DECLARE_EXCEPTION(IllegalStateException, SystemException)
KELO_DECLARE_EXCEPTION(StreamReadException, SystemException)
KELO_DECLARE_EXCEPTION(StreamWriteException, SystemException)
KELO_DECLARE_EXCEPTION(StreamSeekException, SystemException)
KELO_DECLARE_EXCEPTION(SessionException, KeloException)
KELO_DECLARE_EXCEPTION(SessionExpiredException, SessionException)
KELO_DECLARE_EXCEPTION(SessionSuspendedException, SessionException)
KELO_DECLARE_EXCEPTION(EndOfTaskException, SessionException)
KELO_DECLARE_EXCEPTION(TaskException, KeloException)

#undef KELO_DECLARE_EXCEPTION

// A counted pointer to an exception, for service code that throws a shared
// exception object; the subclasses name the class a container reports.
class KeloExceptionPtr : public KeloSmartPtr<KeloException> {
public:
    KeloExceptionPtr(KeloException* exception = nullptr) : KeloSmartPtr<KeloException>(exception) {}
};

class FailureExceptionPtr : public KeloExceptionPtr {
public:
    FailureExceptionPtr(KeloException* exception = nullptr) : KeloExceptionPtr(exception) {}
};

class FatalExceptionPtr : public KeloExceptionPtr {
public:
    FatalExceptionPtr(KeloException* exception = nullptr) : KeloExceptionPtr(exception) {}
};

// Throws a KeloException over the thread's last kelobase error object; when
// there is none, over a new one with the code and "No KeloException Found".
[[noreturn]] void throwLastError(int32_t code, const char* sourceName, int line);

}  // namespace cppapi
}  // namespace kelo

#endif
