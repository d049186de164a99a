#include "solo/agent/app/GuiAddress.h"

#include "solo/agent/support/AgentConnection.h"
#include "solo/agent/support/AgentMessages.h"
#include "base/KeloI18n.h"
#include "common/net/AdminTlsSetting.h"
#include "solo/agent/app/LocalAgent.h"
#include "solo/agent/processes/ServiceInfo.h"

#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
const std::chrono::seconds PAUSE_AFTER_FAILED_ATTEMPT(1);

// The console entry of the resource file as it is now; false when there is none.
bool loadGuiInfo(GUIInfo& info) {
    readAgentResourceFile();
    return info.load() == 0;
}
}  // namespace

bool getGuiHostPort(int32_t& port, ACE_CString& host) {
    port = -1;
    GUIInfo info;
    if (loadGuiInfo(info)) {
        host = info.hostName;
        if (info.port.length() > 0) port = std::atoi(info.port.c_str());
    }
    return port != -1;
}

ACE_CString getGuiUrl() {
    GUIInfo info;
    if (!loadGuiInfo(info)) return vor::messageText(agent_msg::NO_GUI_ADDRESS);
    // The console serves https where the stack's TLS setting has a certificate.
    const char* const scheme = adminsoap::servesTls(adminsoap::adminTlsSettings()) ? "https://" : "http://";
    return ACE_CString(scheme) + info.hostName + ":" + info.port + "/corvane";
}

bool isGuiUrl(const ACE_CString& text) {
    return (text.length() >= 5 && text.substring(0, 5) == "http:") ||
           (text.length() >= 6 && text.substring(0, 6) == "https:");
}

bool waitForGui(int32_t seconds, int32_t attempts) {
    int32_t port = -1;
    ACE_CString host;
    if (!getGuiHostPort(port, host)) return false;
    for (int32_t attempt = 1; attempt <= attempts; ++attempt) {
        ACE_SOCK_Stream stream;
        ACE_Time_Value timeout(seconds);
        if (connectToHost(host, port, stream, &timeout)) {
            stream.close();
            return true;
        }
        if (attempt < attempts) std::this_thread::sleep_for(PAUSE_AFTER_FAILED_ATTEMPT);
    }
    return attempts <= 0;
}
