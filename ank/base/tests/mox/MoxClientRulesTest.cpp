// The load-information client's moxClientRulesTestReply-code map, ISV flag and attempt
// count, against the fake load-information daemon.
#include "testing/fakelim/FakeLim.h"
#include "ank/base/tests/InChild.h"
#include "testing/TempDir.h"
#include "ank/base/tests/WireBytes.h"
#include "ank/base/mox/comm_moxbodies.h"
#include "ank/base/chan/channel.h"
#include "ank/base/mox/mox_client.h"
#include "ank/base/mox/moxclient.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using ankbase_test::runInChild;
using ankbase_test::StderrToFile;
using ankbase_test::WireBytes;
using testing_util::FakeLim;
using testing_util::TempDir;

namespace {

// Builds one script line for the fake daemon: request code, reply code, version 19 and the encoded
// body, so a reply to request 4 with code 1 starts with "4 1 19 ". The closing newline ends the
// entry, which lets a test join several entries with +.
std::string moxClientRulesTestReply(int opCode, int code, const WireBytes& body = WireBytes()) {
    return std::to_string(opCode) + " " + std::to_string(code) + " 19 " + body.token() + "\n";
}

// Called inside the child, before the first client call, so the port reaches the client and the
// parent's environment stays as it was. The ISV mode is dropped because an inherited one would
// change the requests that are sent.
void moxClientRulesTestUseDaemon(int port) {
    setenv("QRT_MOX_PORT", std::to_string(port).c_str(), 1);
    setenv("ANK_MOX_PORT", std::to_string(port).c_str(), 1);
    unsetenv("QRT_ISV_MODE");
}

TEST(MoxClientRules, ReplyCodesBecomeLibraryErrors) {
    FakeLim daemon(moxClientRulesTestReply(4, 1, WireBytes().s("cl1")));
    runInChild([&] {
        moxClientRulesTestUseDaemon(daemon.port());
        char* name = nullptr;
        QrtHeader header{};
        ASSERT_EQ(callMox_(4, nullptr, nullptr, &name, xdr_moxName_, nullptr, 0, &header), 0);
        EXPECT_STREQ(name, "cl1");
        // The decoder allocated the name, so the caller has to free it.
        std::free(name);
        EXPECT_EQ(header.opCode, 1);
        EXPECT_EQ(header.version, 19);

        // The last two rows show codes that come back as 10000 plus the code: 99 gives 10099 and
        // 19 gives 10019.
        const struct {
            int code;
            int error;
        } cases[] = {{3, 21}, {8, 4}, {26, 101}, {33, 25}, {37, 123}, {99, 10099}, {19, 10019}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.code);
            daemon.setScript(moxClientRulesTestReply(4, c.code));
            // Reset for each row, since an error left by the row before could otherwise satisfy
            // the check.
            qserrno = 0;
            char* none = nullptr;
            EXPECT_EQ(callMox_(4, nullptr, nullptr, &none, xdr_moxName_, nullptr, 0, nullptr), -1);
            EXPECT_EQ(qserrno, c.error);
            EXPECT_EQ(none, nullptr);
        }
    });
}

// Code 27 fetches the cluster's ISV mode, exports it and resends flagged;
// requests outside the ISV list never carry the flag.
TEST(MoxClientRules, IsvModeResendsWithTheFlag) {
    // Request 4 has two entries that are used in order: code 27 answers the first send and code 1
    // the resend. The entry for 18 supplies the mode in between.
    FakeLim daemon(moxClientRulesTestReply(4, 27) + moxClientRulesTestReply(4, 1, WireBytes().s("cl1")) + moxClientRulesTestReply(18, 1, WireBytes().s("isv-one")) +
                   moxClientRulesTestReply(21, 1));
    runInChild([&] {
        moxClientRulesTestUseDaemon(daemon.port());
        char* name = nullptr;
        ASSERT_EQ(callMox_(4, nullptr, nullptr, &name, xdr_moxName_, nullptr, 0, nullptr), 0);
        EXPECT_STREQ(name, "cl1");
        std::free(name);
        ASSERT_NE(getISVMode_(), nullptr);
        EXPECT_STREQ(getISVMode_(), "isv-one");
        // The mode is known by now, so a missing flag on request 21 is due to its request code.
        EXPECT_EQ(callMox_(21, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), 0);
    });
    const auto requests = daemon.requests();
    // Must stop the test on a mismatch: the loop below indexes the four expected rows by the
    // number of requests received.
    ASSERT_EQ(requests.size(), 4u);
    const struct {
        int opCode;
        unsigned flags;
    } expected[] = {{4, 0}, {18, 0}, {4, MOX_ISV_FLAG}, {21, 0}};
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].opCode, expected[i].opCode);
        // Masked, so other flag bits in the request do not matter.
        EXPECT_EQ(requests[i].flags & MOX_ISV_FLAG, expected[i].flags);
    }
    for (int code : {1, 2, 4, 5, 6, 8, 15, 16, 102}) EXPECT_EQ(isISVRequest_(code), 1) << code;
    for (int code : {3, 18, 19, 20, 26}) EXPECT_EQ(isISVRequest_(code), 0) << code;
}

// Each value gets its own child because the setting and the record of having warned belong to the
// process. A refused value, such as 70000 or "3x", falls back to one attempt.
TEST(MoxClientRules, AttemptCountComesFromDigitsWithinRange) {
    const char* kWarning = "The value you set for QRT_MOX_API_NTRIES";
    const struct {
        const char* value;  // null: unset
        int attempts;
        bool warned;
    } cases[] = {
        {nullptr, 1, false}, {"3", 3, false}, {"65535", 65535, false}, {"0", 1, true},
        {"70000", 1, true},  {"3x", 1, true}, {"", 1, true},           {"-2", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        TempDir dir;
        runInChild([&] {
            if (c.value)
                setenv("QRT_MOX_API_NTRIES", c.value, 1);
            else
                unsetenv("QRT_MOX_API_NTRIES");
            // The redirect has to be in place before the first call, or the warning would miss the
            // file.
            StderrToFile log(dir.file("log"));
            EXPECT_EQ(getRetryNum(), c.attempts);
            // The second call must give the same count without a second warning.
            EXPECT_EQ(getRetryNum(), c.attempts);
            const std::string text = log.text();
            const size_t first = text.find(kWarning);
            EXPECT_EQ(first != std::string::npos, c.warned) << text;
            if (c.warned) {
                EXPECT_EQ(text.find(kWarning, first + 1), std::string::npos) << "logged once";
            }
        });
    }
}

// One attempt unless the setting asks for more, also for the values it
// refuses: the master is asked, then this host's daemon, then the client
// reports the daemon down.
TEST(MoxClientRules, OneAttemptUnlessConfigured) {
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // compile here.
    for (const char* value : {static_cast<const char*>(nullptr), "0", "70000", "3x"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        FakeLim daemon("4 silent\n");
        runInChild([&] {
            moxClientRulesTestUseDaemon(daemon.port());
            setenv("QRT_API_CONNTIMEOUT", "1", 1);
            if (value) setenv("QRT_MOX_API_NTRIES", value, 1);
            else unsetenv("QRT_MOX_API_NTRIES");
            qserrno = 0;
            EXPECT_EQ(callMox_(4, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), -1);
            EXPECT_EQ(qserrno, 5);
        });
        // Two requests make one attempt, the master's and the local daemon's; another attempt
        // would raise the count.
        EXPECT_EQ(daemon.requests().size(), 2u);
    }
}

}  // namespace
