#ifndef SDK_COM_TESTS_SERVERTESTSUPPORT_H
#define SDK_COM_TESTS_SERVERTESTSUPPORT_H

#include <string>

#include "platform/com/com.h"

namespace kelocom_test {

// The description of the thread's error object, taking it; "<none>" when there is none.
inline std::string takeErrorDescription() {
    IErrorInfo* error = nullptr;
    if (GetErrorInfo(0, &error) != S_OK || !error) return "<none>";
    BSTR description = nullptr;
    error->GetDescription(&description);
    std::string text = BstrToUtf8(description);
    SysFreeString(description);
    error->Release();
    return text;
}

// An object as a client holds it: released at the end of the scope.
template <class T>
class Held {
public:
    Held() = default;
    explicit Held(T* p) : p_(p) {}
    ~Held() {
        if (p_) p_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    void** out() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

}  // namespace kelocom_test

#endif
