#include "SDK/base/tests/support/ApiTestSupport.h"

#include "SDK/base/core/KeloEntryPoints.h"

#include <cstdlib>

namespace kelo_test {

void useTestLogging() { setenv("KELOAPI_LOG_CONFIG_FILENAME", KELOBASE_TEST_LOGGING, 1); }

ErrorView view(kelo::IException* exception) {
    ErrorView seen;
    if (!exception) return seen;
    const char* description = nullptr;
    const char* source = nullptr;
    exception->getCode(&seen.code);
    exception->getDescription(&description);
    exception->getSource(&source);
    seen.description = description ? description : "";
    seen.source = source ? source : "";
    return seen;
}

ErrorView takeLastException() {
    kelo::InterfaceSmartPtr<kelo::IException> last;
    keloGetException(&last);
    return view(last.get());
}

ErrorView raisedBy(const std::function<void()>& body) {
    try {
        body();
    } catch (kelo::InterfaceSmartPtr<kelo::IException>& raised) {
        return view(raised.get());
    }
    return ErrorView();
}

}  // namespace kelo_test
