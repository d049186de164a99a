#include "ank/base/tests/IocpPeers.h"

#include "ank/base/tests/ChanPeers.h"
#include "testing/FreePort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>

namespace iocp_test {

void startLayer() {
    static const int started = _chanInit_(nullptr);
    ASSERT_EQ(started, 0);
}

bool pollUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        DList* active = nullptr;
        _chanPoll_(nullptr, nullptr, &active, 20);
    }
}

std::string headerBytes(uint32_t version, uint32_t opCode, uint32_t length, uint32_t status) {
    const uint32_t words[7] = {version, opCode, length, 0, status, 0, 0};
    std::string bytes;
    for (uint32_t word : words) {
        const uint32_t wire = htonl(word);
        bytes.append(reinterpret_cast<const char*>(&wire), 4);
    }
    return bytes;
}

std::string framed(const std::string& body, uint32_t opCode) {
    return headerBytes(5, opCode, static_cast<uint32_t>(body.size())) + body;
}

std::string text(const MsgElem* element) {
    return std::string(static_cast<const char*>(element->data), static_cast<size_t>(element->len));
}

std::vector<std::string> drain(IocpChannel* channel) {
    std::vector<std::string> messages;
    while (MsgElem* element = chanDequeue(channel)) {
        messages.push_back(text(element));
        msgElemFree_(element);
    }
    return messages;
}

bool isActive(const IocpChannel* channel) {
    DList* active = nullptr;
    _chanPoll_(nullptr, nullptr, &active, 0);
    for (DListElem* e = active->forw; e != reinterpret_cast<DListElem*>(active); e = e->forw)
        if (reinterpret_cast<const IocpChannel*>(e) == channel) return true;
    return false;
}

ListenerChannel::ListenerChannel() {
    startLayer();
    port = testing_util::freeLoopbackPort();
    EXPECT_GE(_chanServerSocket2(port, 0, &channel), 0);
}

ListenerChannel::~ListenerChannel() {
    if (channel) closeAndWait(channel);
}

IocpChannel* acceptNext(IocpChannel* listener) {
    if (!pollUntil([&] { return (listener->events & CHAN_EV_READY) != 0; })) return nullptr;
    return _chanAccept_(listener);
}

AcceptedPair::AcceptedPair(ListenerChannel& listener) {
    client = chan_test::connectLoopback(listener.port);
    EXPECT_GE(client, 0);
    channel = acceptNext(listener.channel);
    EXPECT_NE(channel, nullptr);
}

AcceptedPair::~AcceptedPair() {
    if (client >= 0) close(client);
    if (channel) closeAndWait(channel);
}

void closeAndWait(IocpChannel* channel) {
    _chanClose_(channel);  // -1 when already closing
    EXPECT_TRUE(pollUntil([&] { return !isActive(channel); })) << "channel " << channel->chanNo << " not freed";
}

}  // namespace iocp_test
