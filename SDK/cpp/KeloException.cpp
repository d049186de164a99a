#include "SDK/cpp/KeloException.h"

#include "SDK/cpp/ApiErrors.h"
#include "SDK/cpp/KeloAssert.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelo {
inline namespace cppapi {

namespace {

const int32_t KELO_EXCEPTION_UNEXPECTED = static_cast<int32_t>(0x80000001u);
const int32_t NULL_POINTER = static_cast<int32_t>(0x86004E7Bu);
const int32_t ASSERTION = static_cast<int32_t>(0x86004E99u);

std::unique_ptr<std::string> copyOf(const char* text) {
    return std::unique_ptr<std::string>(text ? new std::string(text) : nullptr);
}

std::unique_ptr<std::string> copyOf(const std::unique_ptr<std::string>& text) {
    return std::unique_ptr<std::string>(text ? new std::string(*text) : nullptr);
}

}  // namespace

KeloException::KeloException() { reset(); }

KeloException::KeloException(const InterfaceSmartPtr<IException>& error, bool keep) {
    reset();
    if (!error) return;
    const char* description = nullptr;
    if (error->getDescription(&description) >= 0) setMessage(description);
    int32_t code = KELO_EXCEPTION_UNEXPECTED;
    if (error->getCode(&code) >= 0) internalCode_ = code;
    errorCode_ = internalCode_ & 0xFFFFFF;
    if (keep) inner_ = error;
}

KeloException::KeloException(const KeloException& other) : KeloReferable() {
    reset();
    copyFrom(other);
}

KeloException& KeloException::operator=(const KeloException& other) {
    if (this == &other) return *this;
    reset();
    copyFrom(other);
    return *this;
}

KeloException::~KeloException() = default;

// Every field travels: a copy caught by value must still report the
// kelobase code and the debug action the original carried.
void KeloException::copyFrom(const KeloException& other) {
    message_ = copyOf(other.message_);
    errorCode_ = other.errorCode_;
    errorType_ = copyOf(other.errorType_);
    internalCode_ = other.internalCode_;
    inner_ = other.inner_;
    customizedDebugActionApplied_ = other.customizedDebugActionApplied_;
}

const char* KeloException::getMessage() const { return message_ ? message_->c_str() : nullptr; }
int32_t KeloException::getInternalCode() const { return internalCode_; }
int32_t KeloException::getErrorCode() const { return errorCode_; }
const char* KeloException::getErrorType() const { return errorType_ ? errorType_->c_str() : nullptr; }
void KeloException::setMessage(const char* message) { message_ = copyOf(message); }
void KeloException::setErrorCode(int32_t errorCode) { errorCode_ = errorCode; }
void KeloException::setErrorType(const char* errorType) { errorType_ = copyOf(errorType); }
void KeloException::setCustomizedDebugActionApplied(bool applied) { customizedDebugActionApplied_ = applied; }
bool KeloException::isCustomizedDebugActionApplied() const { return customizedDebugActionApplied_; }

void KeloException::reset() {
    message_.reset();
    errorCode_ = 0;
    errorType_ = copyOf("KeloException");
    internalCode_ = KELO_EXCEPTION_UNEXPECTED;
    inner_.release();
    customizedDebugActionApplied_ = true;
}

const char* KeloException::what() const { return message_ ? message_->c_str() : ""; }

bool KeloException::isAppErrorAttached() const {
    if (!inner_) return false;
    bool attached = false;
    if (inner_->getAttribute(__constIsAppErrorAttached(), &attached) < 0) return false;
    return attached;
}

KeloException* KeloException::getAppException() const {
    if (!isAppErrorAttached()) return nullptr;
    KeloException* application = new KeloException();
    int32_t code = 0;
    if (inner_->getAttribute(__constAppErrorCode(), &code) >= 0) application->setErrorCode(code);
    const char* text = nullptr;
    if (inner_->getAttribute(__constAppErrorMsg(), &text) >= 0) application->setMessage(text);
    text = nullptr;
    if (inner_->getAttribute(__constAppErrorType(), &text) >= 0) application->setErrorType(text);
    return application;
}

IException* KeloException::toIException() const {
    IException* error = inner_.get();
    if (error) error->AddRef();
    return error;
}

FailureException::FailureException() { setErrorType("FailureException"); }
FailureException::FailureException(const KeloException& other) : KeloException(other) {
    setErrorType("FailureException");
}
FailureException::FailureException(const char* message, int32_t errorCode) {
    setErrorCode(errorCode);
    setMessage(message);
    setErrorType("FailureException");
    setCustomizedDebugActionApplied(true);
}
void FailureException::setCustomizedDebugActionApplied(bool applied) {
    KeloException::setCustomizedDebugActionApplied(applied);
}

FatalException::FatalException() { setErrorType("FatalException"); }
FatalException::FatalException(const KeloException& other) : KeloException(other) { setErrorType("FatalException"); }
FatalException::FatalException(const char* message, int32_t errorCode) {
    setErrorCode(errorCode);
    setMessage(message);
    setErrorType("FatalException");
    setCustomizedDebugActionApplied(true);
}
void FatalException::setCustomizedDebugActionApplied(bool applied) {
    KeloException::setCustomizedDebugActionApplied(applied);
}

// The other classes keep the type their base gives.
#define KELO_DEFINE_EXCEPTION(Name, Base) \
    Name::Name() {}                       \
    Name::Name(const KeloException& other) : Base(other) {}

KELO_DEFINE_EXCEPTION(SecurityException, KeloException)
KELO_DEFINE_EXCEPTION(AuthenticationFailedException, SecurityException)
KELO_DEFINE_EXCEPTION(PermissionDeniedException, SecurityException)
KELO_DEFINE_EXCEPTION(SystemException, KeloException)
KELO_DEFINE_EXCEPTION(ConnectionException, SystemException)
KELO_DEFINE_EXCEPTION(IllegalStateException, SystemException)
KELO_DEFINE_EXCEPTION(StreamReadException, SystemException)
KELO_DEFINE_EXCEPTION(StreamWriteException, SystemException)
KELO_DEFINE_EXCEPTION(StreamSeekException, SystemException)
KELO_DEFINE_EXCEPTION(SessionException, KeloException)
KELO_DEFINE_EXCEPTION(SessionExpiredException, SessionException)
KELO_DEFINE_EXCEPTION(SessionSuspendedException, SessionException)
KELO_DEFINE_EXCEPTION(EndOfTaskException, SessionException)
KELO_DEFINE_EXCEPTION(TaskException, KeloException)

#undef KELO_DEFINE_EXCEPTION

void throwLastError(int32_t code, const char* sourceName, int line) {
    InterfaceSmartPtr<IException> error;
    if (keloGetException(&error) < 0 || !error)
        keloCreateException(code, "No KeloException Found", sourceName, line, &error);
    throw KeloException(error, true);
}

IException* newError(int32_t code, const char* description, const char* source, int line) {
    IException* error = nullptr;
    keloCreateException(code, description ? description : "", source, line, &error);
    return error;
}

void raiseError(int32_t code, const char* description, const char* source, int line) {
    InterfaceSmartPtr<IException> error;
    keloCreateException(code, description ? description : "", source, line, &error);
    KeloException raised(error, true);
    // Without an error object the exception still carries the code.
    if (!error) raised.setMessage(description);
    throw raised;
}

void setLastError(IException* error) { keloSetException(error); }

void throwAssertionFailure(const char* expression, const char* file, int line) {
    const std::string text = std::string("KELO_ASSERT: <") + (expression ? expression : "") + "> failed File: " +
                             (file ? file : "") + " Line: " + std::to_string(line);
    raiseError(ASSERTION, text.c_str(), file, line);
}

void throwNullPointerException(const char* file, int line) {
    raiseError(NULL_POINTER,
               "Null pointer exception. An attempt is being made to dereference an invalid smart pointer.", file,
               line);
}

}  // namespace cppapi
}  // namespace kelo
