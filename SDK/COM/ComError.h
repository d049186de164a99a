#ifndef SDK_COM_COMERROR_H
#define SDK_COM_COMERROR_H

/* How the server's methods report failures: every method runs its body in
 * comMethod, which clears the thread's error object first and lets no
 * exception out. A ComError raised in the body returns its HRESULT with its
 * error object as the thread's; anything else returns E_FAIL with the
 * unexpected-exception text. */

#include <cstdint>
#include <string>

#include "platform/com/com.h"

namespace kelocom {

extern const char* const kUnexpectedExceptionText;
extern const char* const kNotAttachedText;

// A COM failure travelling through a method body: an HRESULT and its error object.
class ComError {
public:
    ComError(HRESULT hr, IErrorInfo* errorInfo);  // takes over the reference
    ComError(const ComError& other);
    ComError& operator=(const ComError&) = delete;
    ~ComError();
    HRESULT hr() const { return hr_; }
    IErrorInfo* errorInfo() const { return errorInfo_; }

private:
    HRESULT hr_;
    IErrorInfo* errorInfo_;
};

// A new error object carrying only the description (UTF-8); null when none could be made.
IErrorInfo* makeErrorInfo(const std::string& description);

// Raises E_FAIL with the description of kelobase's last exception on this
// thread, or "no exception detail available" when there is none (the
// fallback exception names source "KeloCOM" and the line). The kelobase
// result is not carried in the HRESULT.
[[noreturn]] void RaiseKeloError(int32_t result, const char* sourceFile, int line);
// Raises the HRESULT with the message as description.
[[noreturn]] void RaiseComError(HRESULT hr, const std::string& message, const char* sourceFile, int line);

#define KELOCOM_RAISE_KELO_ERROR(result) ::kelocom::RaiseKeloError((result), "KeloCOM", __LINE__)
#define KELOCOM_RAISE_COM_ERROR(hr, message) ::kelocom::RaiseComError((hr), (message), "KeloCOM", __LINE__)

// Reports a caught exception as the method's result and error object.
HRESULT reportCurrentException();

template <class Body>
HRESULT comMethod(Body&& body) noexcept {
    SetErrorInfo(0, nullptr);
    try {
        return body();
    } catch (...) {
        return reportCurrentException();
    }
}

}  // namespace kelocom

#endif
