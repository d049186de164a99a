#ifndef INTERFACES_TESTS_PEERSERVE_H
#define INTERFACES_TESTS_PEERSERVE_H

// The common life of the serving test programs: accept on a loopback port
// under a process name, print "ready", serve every accepted channel until
// standard input closes, then let the serving handler release what it made.

#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "messaging/calls/Stub.h"

#include <ace/Message_Block.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace interfacetest {

// The acceptor's handler in a serving test program: it hears only of the
// accepted channels and lives as long as the process.
class PeerServer : public tranzo::CompletionHandler {
public:
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        if (body) body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }

    // Releases what the accepted channels got, once nothing is accepted any more.
    virtual void finish() = 0;
};

// A stub under the interface's own name on the channel, kept in stubs, with
// the receiver bound to it; the result of the bind.
template <class Interface>
int32_t bindUnderInterfaceName(tranzo::Channel* channel, typename Interface::CallCompletionImp* receiver,
                               std::vector<tranzo::Stub*>& stubs) {
    tranzo::Stub* stub = new tranzo::Stub(Interface::InterfaceNameTable[0], channel);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    Interface::registerPrototypes(prototypes);
    stubs.push_back(stub);
    return stub->bind(prototypes, receiver);
}

// Serves on 127.0.0.1:<port> as processName with the server until standard
// input closes; the exit status of the program (0, 1 when it cannot accept,
// 3 when the driver does not load).
inline int servePeer(const char* port, const char* processName, PeerServer& server) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    KeloI18n::instance()->init(0, nullptr);
    if (tranzo::init(2, nullptr, nullptr, nullptr) != 0) return 3;
    const std::string url = std::string("tranzo:TCPIPv4||127.0.0.1:") + port;
    tranzo::ChannelAcceptor* acceptor =
        new tranzo::ChannelAcceptor(url.c_str(), processName, create_IO_Driver(0, nullptr, nullptr, nullptr));
    acceptor->addHandler(&server);
    if (acceptor->accept(0) != 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    acceptor->cancel();
    acceptor->destroy();
    server.finish();
    tranzo::fini();
    return 0;
}

}  // namespace interfacetest

#endif
