#ifndef TESTING_STACKTESTHELPERS_H
#define TESTING_STACKTESTHELPERS_H

// Small pieces that stack tests share (they check with GoogleTest, so they
// live in this header, not in the stack library that benchmarks link too).
#include "testing/LocalStack.h"
#include "testing/TestCertificates.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

namespace testing_util {

// Stops the stack's agent in order when it goes (when it was started),
// checking the stop, then ends whatever still runs from the folder.
struct AgentStopAtEnd {
    LocalStack& stack;
    ~AgentStopAtEnd() {
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent()) << stack.agentOutput();
        for (pid_t pid : stack.processesInFolder()) ::kill(pid, SIGKILL);
    }
};

// The director's TLS files for the administration port in the stack's conf/:
// a CA (conf/ca.pem) and a certificate naming localhost, this host and
// 127.0.0.1 (conf/lum.pem, conf/lum.key). The KELO_ADMIN_TLS text that
// names all three.
inline std::string writeAdminTlsFiles(const LocalStack& stack) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    CertificateAuthority ca("stack CA");
    ca.writeCertificate(stack.file("conf/ca.pem"));
    ca.issue("localhost", {"DNS:localhost", std::string("DNS:") + host, "IP:127.0.0.1"}, stack.file("conf/lum.pem"),
             stack.file("conf/lum.key"));
    return "CERTIFICATE=" + stack.file("conf/lum.pem") + ",PRIVATE_KEY=" + stack.file("conf/lum.key") +
           ",CAFILE=" + stack.file("conf/ca.pem");
}

}  // namespace testing_util

#endif
