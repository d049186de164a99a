// User code that includes the C entry points beside the C++ API and says
// "using namespace kelo" names the C++ API's classes without qualification.
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/cpp/kelo.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace kelo;

namespace {

TEST(UsingNamespaceTest, KeloExceptionNamesTheCppApiClass) {
    EXPECT_TRUE((std::is_same<KeloException, kelo::cppapi::KeloException>::value));
    // The entry points still take the API's error object.
    IException* none = nullptr;
    // What an earlier case of the thread left is taken first.
    EXPECT_EQ(0, keloGetException(&none));
    if (none) none->Release();
    EXPECT_EQ(0, keloGetException(&none));
    EXPECT_EQ(nullptr, none);
}

}  // namespace
