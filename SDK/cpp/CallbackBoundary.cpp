#include "SDK/cpp/CallbackBoundary.h"

#include "SDK/cpp/ApiErrors.h"
#include "SDK/cpp/KeloInterfaceSmartPtr.h"

namespace kelo {
inline namespace cppapi {

namespace {
const int32_t UNEXPECTED = static_cast<int32_t>(0x80000001u);
}

int32_t callbackBoundary(const std::function<int32_t()>& body, const char* source, int line) {
    try {
        return body();
    } catch (InterfaceSmartPtr<IException>& held) {
        int32_t code = UNEXPECTED;
        if (!held || held->getCode(&code) < 0) code = UNEXPECTED;
        if (held)
            setLastError(held.take());
        else
            setLastError(newError(code, "Unexpected Exception Caught", source, line));
        return code;
    } catch (int code) {
        setLastError(newError(code, "... no additional details available", source, line));
        return code;
    } catch (...) {
        setLastError(newError(UNEXPECTED, "Unexpected Exception Caught", source, line));
        return UNEXPECTED;
    }
}

}  // namespace cppapi
}  // namespace kelo
