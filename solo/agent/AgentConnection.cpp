#include "AgentConnection.h"

#include "HostNames.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

namespace {
const int32_t MAX_PORT = 65535;
}  // namespace

bool connectToHost(const ACE_CString& host, int32_t port, ACE_SOCK_Stream& stream, const ACE_Time_Value* timeout) {
    if (port <= 0 || port > MAX_PORT) return false;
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
    stream.close();
    return sent;
}
