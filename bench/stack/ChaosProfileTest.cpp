// The chaos soak's stack after an instance manager that ended before it
// registered, as the soak's kill of a starting one makes it: the next start
// on the stack's only host runs the task (before, the host was blocked and
// the task waited for good).
#include "bench/stack/ChaosSoak.h"
#include "bench/stack/StackClient.h"
#include "SDK/cpp/kelo.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// The stack's instance manager becomes a script whose first start ends
// with status 3 a second after it began, without registering; later starts
// run the real one.
bool failFirstTepStart(const testing_util::LocalStack& stack) {
    const std::string tep = stack.file("bin/tep");
    char real[4096] = {};
    if (::readlink(tep.c_str(), real, sizeof real - 1) <= 0) return false;
    const std::string marker = stack.file("first-tep-start-failed");
    if (::unlink(tep.c_str()) != 0) return false;
    testing_util::writeFile(tep, "#!/bin/sh\nif [ ! -e '" + marker + "' ]; then touch '" + marker +
                                     "'; sleep 1; exit 3; fi\nexec '" + std::string(real) + "' \"$@\"\n");
    return ::chmod(tep.c_str(), 0755) == 0;
}

TEST(ChaosProfile, TaskRunsAfterAnInstanceManagerEndedBeforeItRegistered) {
    testing_util::LocalStack stack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT, 1);
    std::string user, password;
    ASSERT_TRUE(bench::startStack(stack, user, password, [&] {
        return bench::prepareChaosProfile(stack) && failFirstTepStart(stack);
    }));
    kelo::initialize();
    int received = 0;
    try {
        kelo::DefaultSecurityCallback security(user.c_str(), password.c_str());
        kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect("vorping4.0", &security));
        kelo::KeloSmartPtr<kelo::Session> session(bench::openSession(*connection, "chaos profile", 0x105));
        bench::send(*session, 1);
        // The failed start is noticed within seconds; 120 s is the start-up
        // time-out, after which a blocked host would show as well.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(150);
        while (received == 0 && std::chrono::steady_clock::now() < limit) {
            kelo::KeloSmartPtr<kelo::EnumItems> results(session->fetchTaskOutput(1, 5));
            kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
            while (results->getNext(result)) {
                EXPECT_TRUE(result->isSuccessful());
                ++received;
            }
        }
        session->close(1);
    } catch (const kelo::KeloException& e) {
        ADD_FAILURE() << e.what();
    }
    kelo::uninitialize();
    EXPECT_EQ(1, received);
    EXPECT_EQ(0, ::access(stack.file("first-tep-start-failed").c_str(), F_OK));
    EXPECT_EQ(std::string::npos, testing_util::readFile(stack.file("logs/ork.vm.vorping4.0.log")).find("is blocked"));
}

}  // namespace
