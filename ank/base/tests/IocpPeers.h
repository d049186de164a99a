#ifndef ANK_BASE_TESTS_IOCPPEERS_H
#define ANK_BASE_TESTS_IOCPPEERS_H

// What the completion-port channel tests share: the layer started once per
// process, a poll loop on the test's thread, framed wire bytes, and a
// listener channel with plain loopback clients.

#include "ank/base/iocp/iocp.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace iocp_test {

// _chanInit_ once for the process.
void startLayer();
// Runs _chanPoll_ on this thread until the condition holds; false after
// timeoutMs.
bool pollUntil(const std::function<bool()>& condition, int timeoutMs = 30000);
// The 28 header bytes: seven big-endian words.
std::string headerBytes(uint32_t version, uint32_t opCode, uint32_t length, uint32_t status = 0);
// A header announcing the body, then the body.
std::string framed(const std::string& body, uint32_t opCode = 1);
// The bytes of a received message.
std::string text(const MsgElem* element);
// Every message now on the channel's receive list, oldest first (freed).
std::vector<std::string> drain(IocpChannel* channel);
bool isActive(const IocpChannel* channel);

// A plain listener channel on a free port.
struct ListenerChannel {
    IocpChannel* channel = nullptr;
    int port = 0;
    ListenerChannel();
    ~ListenerChannel();
};

// The listener's next accepted connection as a channel, once one waits
// (null when none came).
IocpChannel* acceptNext(IocpChannel* listener);

// A loopback client connected to a listener channel and the channel that
// accepted it. Both ends are closed at the end.
struct AcceptedPair {
    explicit AcceptedPair(ListenerChannel& listener);
    ~AcceptedPair();
    int client = -1;
    IocpChannel* channel = nullptr;
};

// Closes the channel and polls until its record is back in the pool.
void closeAndWait(IocpChannel* channel);

}  // namespace iocp_test

#endif
