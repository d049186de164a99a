#ifndef SDK_BASE_TESTS_APITESTSUPPORT_H
#define SDK_BASE_TESTS_APITESTSUPPORT_H

#include "SDK/base/public/IException.h"
#include "SDK/base/core/InterfaceSmartPtr.h"

#include <cstdint>
#include <functional>
#include <string>

// Small readers of API error objects for the tests of kelobase.
namespace kelo_test {

struct ErrorView {
    int32_t code = 0;
    std::string description;
    std::string source;
};

// Points the API's logging at the tests' own configuration; called before the
// API root is made (it configures logging once, when it is made).
void useTestLogging();

ErrorView view(kelo::IException* exception);
// The thread's last exception, taken from its slot; code 0 when there is none.
ErrorView takeLastException();
// Runs the body and returns the error object it raised; code 0 when it raised none.
ErrorView raisedBy(const std::function<void()>& body);

}  // namespace kelo_test

#endif
