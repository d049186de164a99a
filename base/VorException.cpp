#include "base/VorException.h"

#include "base/TextUtil.h"

#include <cstring>
#include <memory>
#include <new>

namespace {
// The slot owns what it holds; an object still held when the thread ends is deleted.
thread_local std::unique_ptr<IVorErrorInfo> lastError;
}  // namespace

namespace vor {

ACE_CString location(const char* file, long line) {
    const char* slash = file ? std::strrchr(file, '/') : nullptr;
    ACE_CString text(slash ? slash + 1 : (file ? file : ""));
    text += ":";
    text += toString(line);
    return text;
}

void throwError(int32_t code, const ACE_CString& name, const ACE_CString& location, const ArgList& arguments) {
    throw new VorException(code, new VorErrorInfo(code, location, ACE_CString(), name, arguments));
}

void rethrowError(IVorErrorInfo* error) { throw new VorException(error ? error->getCode() : -1, error); }

IVorErrorInfo* takeLastError() { return lastError.release(); }

void setLastError(IVorErrorInfo* error) { lastError.reset(error); }

int32_t storeCaught(VorException* exception) {
    if (!exception) return UNKNOWN_EXCEPTION;
    int32_t code = exception->getCode();
    setLastError(exception->getErrorInfo());
    delete exception;
    return code;
}

int32_t storeCaught(const std::exception& exception, const ACE_CString& where) {
    setLastError(new (std::nothrow) VorErrorInfo(STD_EXCEPTION, where, ACE_CString(), ACE_CString(exception.what()),
                                                 ArgList()));
    return STD_EXCEPTION;
}

int32_t storeCaughtUnknown(const ACE_CString& where) {
    setLastError(new (std::nothrow) VorErrorInfo(UNKNOWN_EXCEPTION, where, ACE_CString(), ACE_CString(), ArgList()));
    return UNKNOWN_EXCEPTION;
}

}  // namespace vor
