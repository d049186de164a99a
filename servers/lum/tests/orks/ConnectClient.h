#ifndef SERVERS_LUM_TESTS_CONNECTCLIENT_H
#define SERVERS_LUM_TESTS_CONNECTCLIENT_H

#include "interfaces/client/IVorAPIConnect.h"
#include "interfaces/client/IVorAPIConnectResp.h"
#include "common/memory/VorData.h"

#include <cstdint>
#include <string>
#include <vector>

// A client of the director's SDK port that speaks the wire byte by byte: a
// loopback socket that has done the name handshake, sends framed
// IVorAPIConnect calls (whole or cut) and reads the framed answers.
namespace lum_test {

// One IVorAPIConnectResp answer as read from the wire.
struct ConnectAnswer {
    std::string method;  // "connectionEstablished", ...; "" when nothing came
    int32_t state = 0;   // the call's argument status
    std::string id;      // context id, or connection id for the reconnect answers
    std::string connectionId;
    std::vector<std::string> attributes;
    bool hasAttributes = false;
    std::string token;
    std::string profile;
    bool hasProfile = false;
    int32_t errorCode = 0;  // 0 when no error object came
    std::vector<std::string> errorArguments;
};

class ConnectClient {
public:
    // Connects to 127.0.0.1:port, reads the director's handshake and sends
    // its own; connected() tells whether all of it worked.
    explicit ConnectClient(int port);
    ~ConnectClient();
    ConnectClient(const ConnectClient&) = delete;
    ConnectClient& operator=(const ConnectClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // The director's name from its handshake.
    const std::string& peerName() const { return peerName_; }

    // The body of connect or reconnect, with the credential as a byte block.
    static std::string connectBody(const std::string& id, const std::string& appName, const VorData& credential);
    static std::string reconnectBody(const std::string& id, const std::string& appName, const VorData& credential);
    // Frames the body under "IVorAPIConnect::<method>".
    bool send(const std::string& method, const std::string& body);

    // The next answer, or one with an empty method when the connection ended
    // or nothing came in time.
    ConnectAnswer next(int timeoutMs = 5000);
    // True when bytes wait to be read right now (nothing is read).
    bool pending() const;
    void close();

private:
    int fd_;
    std::string peerName_;
};

}  // namespace lum_test

#endif
