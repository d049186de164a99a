#include "solo/agent/support/AgentConnection.h"

#include "base/HostNames.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

#include <cerrno>
#include <chrono>

namespace {
const int32_t AGENT_CONNECTION_MAX_PORT = 65535;
// How long a request's sender waits for the agent to take the request.
const std::chrono::seconds AGENT_CLOSE_WAIT(30);

// Holds the connection until the agent closes it (or the wait ends): an agent
// takes a local request only while the sender's socket is still open, since
// it asks the kernel who owns that socket.
void waitForAgentToClose(ACE_SOCK_Stream& stream) {
    const auto deadline = std::chrono::steady_clock::now() + AGENT_CLOSE_WAIT;
    char ignored[64];
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        ACE_Time_Value timeout(static_cast<time_t>(left.count() / 1000000),
                               static_cast<suseconds_t>(left.count() % 1000000));
        if (stream.recv(ignored, sizeof ignored, &timeout) <= 0 && errno != EINTR) return;
    }
}
}  // namespace

bool connectToHost(const ACE_CString& host, int32_t port, ACE_SOCK_Stream& stream, const ACE_Time_Value* timeout) {
    if (port <= 0 || port > AGENT_CONNECTION_MAX_PORT) return false;
    ACE_INET_Addr address;
    const char* name = isLocalHost(host) ? "127.0.0.1" : host.c_str();
    if (address.set(static_cast<u_short>(port), name, 1, AF_INET) != 0) return false;
    ACE_SOCK_Connector connector;
    return connector.connect(stream, address, timeout) == 0;
}

bool sendAgentRequest(const ACE_CString& host, int32_t port, const ACE_CString& text) {
    ACE_SOCK_Stream stream;
    if (!connectToHost(host, port, stream)) return false;
    // The NUL that ends the request is sent with the text. No SIGPIPE: in the
    // library build the host process decides how that signal is handled.
    const size_t length = text.length() + 1;
    bool sent = stream.send_n(text.c_str(), length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
    if (sent) waitForAgentToClose(stream);
    stream.close();
    return sent;
}
