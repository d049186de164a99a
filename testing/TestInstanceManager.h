#ifndef TESTING_TESTINSTANCEMANAGER_H
#define TESTING_TESTINSTANCEMANAGER_H

#include "interfaces/instance/SiCdrAble.h"
#include "interfaces/instance/SiCdrHeader.h"
#include "interfaces/instance/SiResponses.h"

#include <cstdint>
#include <memory>
#include <string>

namespace testing_util {

// The instance manager's end of the instance protocol for the tests: a
// listener on 127.0.0.1 at a free port (for __TEP_LISTENPORT_), one
// accepted service connection, requests sent and messages read whole with
// the shared si:: classes. Every wait is bounded by its time-out.
class TestInstanceManager {
public:
    TestInstanceManager();
    ~TestInstanceManager();
    TestInstanceManager(const TestInstanceManager&) = delete;
    TestInstanceManager& operator=(const TestInstanceManager&) = delete;

    int port() const { return port_; }
    // Waits for the service process to connect.
    bool accept(int timeoutMs = 30000);

    // One message as it came: its header and body octets.
    struct Message {
        si::CdrHeader header;
        std::string body;
        std::string headerOctets;
    };
    // Reads the next message; false when the connection ended or the time ran out.
    bool read(Message& message, int timeoutMs = 30000);
    // Reads the registration that opens every connection.
    bool readRegistration(si::RegisterSi& registration, Message* raw = nullptr);

    // Sends a request (header of version 1 and the opCode).
    bool send(si::ICdrAble& request, uint16_t opCode);
    // Sends octets as they are.
    bool sendRaw(const std::string& octets);
    // Sends a request and reads one answer: the answer's class for its
    // opCode, unmarshalled; null when none came or it did not decode.
    std::unique_ptr<si::BasicServiceResponse> call(si::ICdrAble& request, uint16_t opCode,
                                                   Message* raw = nullptr, int timeoutMs = 30000);

    // True when the service closed its end (nothing more came) within the time.
    bool waitForClose(int timeoutMs = 30000);
    // Closes the accepted connection, or the listener.
    void closeConnection();
    void closeListener();

private:
    int listener_ = -1;
    int connection_ = -1;
    int port_ = 0;
};

}  // namespace testing_util

#endif
