/*
 * Tests BaseServiceContext on its own: its empty state, the texts and codes set on it, its
 * resistance to surplus releases, and the consistency of its interrupt pair under concurrent
 * reading. Each test builds its context on the stack, so no test depends on another.
 */
#include "BaseServiceContext.h"
#include "InterfaceIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using kelo::BaseServiceContext;

namespace {

TEST(ServiceContextTest, NewContextIsEmptyAndKeepsTheLastTexts) {
    BaseServiceContext context;
    // A non-null start value, so that the null seen afterwards proves the call wrote to it. The -1
    // values below serve the same purpose.
    const char* name = reinterpret_cast<const char*>(1);
    ASSERT_EQ(0, context.getServiceName(&name));
    EXPECT_EQ(nullptr, name);
    EXPECT_EQ(nullptr, context.applicationName());
    int32_t type = -1, value = -1;
    context.interruptEvent(type, value);
    EXPECT_EQ(0, type);
    EXPECT_EQ(0, value);
    EXPECT_EQ(0, context.getControlCode());

    context.setServiceName("svc");
    context.setApplicationName("first");
    context.setApplicationName("second");
    context.setDeployDirectory("/deploy");
    ASSERT_EQ(0, context.getServiceName(&name));
    EXPECT_STREQ("svc", name);
    EXPECT_STREQ("second", context.applicationName());
    EXPECT_STREQ("/deploy", context.deployDirectory());
    context.setControlCode(-3);
    EXPECT_EQ(-3, context.getControlCode());
}

// The context is a local variable here, so a Release that deleted the object on reaching zero
// would corrupt the test. One query and five AddRef calls stand against ten releases, and the
// context must still answer.
TEST(ServiceContextTest, UsersCannotEndIt) {
    BaseServiceContext context;
    void* out = nullptr;
    ASSERT_EQ(0, context.QueryInterface(kelo::IID_IServiceContext, &out));
    auto* user = static_cast<kelo::IServiceContext*>(out);
    for (int i = 0; i < 5; ++i) user->AddRef();
    // Releasing more than was added still leaves the context in place.
    for (int i = 0; i < 10; ++i) user->Release();
    context.setServiceName("still here");
    const char* name = nullptr;
    ASSERT_EQ(0, user->getServiceName(&name));
    EXPECT_STREQ("still here", name);
}

TEST(ServiceContextTest, InterruptPairIsNeverReadTorn) {
    BaseServiceContext context;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done) {
                int32_t type = 0, value = 0;
                // Type and value come from one call because two separate reads could straddle a
                // write. With the pairs (0, 0), (1, 7) and (2, 14), a mix such as type 2 with
                // value 7 fails the check, as 7 is not 14.
                context.interruptEvent(type, value);
                // Every pair written has value = 7 * type.
                if (value != 7 * type) ++torn;
            }
        });
    // A new context already holds (0, 0), which fits the rule, so readers that start before the
    // first write count nothing as torn.
    for (int32_t i = 0; i < 200000; ++i) context.setInterruptEvent(i % 3, 7 * (i % 3));
    done = true;
    // Joined before torn is judged, so that no reader can still add to it.
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(0, torn);
}

}  // namespace
