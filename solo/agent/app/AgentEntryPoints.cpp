#include "solo/agent/support/AgentEntryPoints.h"

#include "solo/agent/support/AgentLogging.h"
#include "solo/agent/commands/CommandFactory.h"
#include "solo/agent/app/GuiAddress.h"
#include "base/HostNames.h"
#include "base/KeloI18n.h"
#include "solo/agent/app/LocalAgent.h"
#include "solo/agent/support/RudResourceConf.h"
#include "solo/agent/processes/ServiceInfo.h"

#include <log4cxx/logger.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// At most size - 1 bytes of the text, the rest of the buffer NUL.
void copyText(char* buffer, int32_t size, const ACE_CString& text) {
    std::strncpy(buffer, text.c_str(), static_cast<size_t>(size - 1));
    buffer[size - 1] = '\0';
}

bool usable(const char* buffer, int32_t size) { return buffer && size >= 1; }

int32_t runCommand(Ref<Command>& command) {
    if (!command) return -1;
    command->Execute();
    return command->isStarted() ? 0 : -1;
}

ACE_CString textOrEmpty(const char* text) { return text ? ACE_CString(text) : ACE_CString(); }
}  // namespace

extern "C" {

int32_t getHosts(char*** hosts, bool ntOnly) {
    if (!hosts) return 0;
    *hosts = nullptr;
    readAgentResourceFile();
    const RudResourceConf::HostTable table = RudResourceConf::instance()->getHostTable();
    if (table.empty()) return 0;
    char** list = static_cast<char**>(std::calloc(table.size() + 1, sizeof(char*)));
    if (!list) return 0;
    size_t next = 0;
    for (const auto& line : table) {
        const RudHostInfo& host = line.second;
        if (ntOnly && strcasecmp(host.getOsType().c_str(), "NTX86") != 0) continue;
        list[next++] = strdup((host.getHost() + "," + host.getOsType()).c_str());
    }
    *hosts = list;
    return 0;
}

int32_t freeHosts(char** hosts) {
    if (!hosts) return 0;
    for (char** entry = hosts; *entry; ++entry) std::free(*entry);
    std::free(hosts);
    return 0;
}

int32_t getStatus(const char* hostName) {
    readAgentResourceFile();
    Ref<Command> command;
    CommandFactory::instance()->createSendStatusCommand(textOrEmpty(hostName), command);
    return runCommand(command);
}

int32_t stopHost(const char* hostName) {
    const int32_t port = readAgentResourceFile();
    Ref<Command> command;
    CommandFactory::instance()->createShutdownCommand(port, command, "", textOrEmpty(hostName));
    return runCommand(command);
}

void isLUMBAXLocal(bool* lumLocal, bool* baxLocal) {
    readAgentResourceFile();
    bool lum = false;
    bool bax = false;
    ACE_CString lumHost;
    ACE_CString baxHost;
    BaxInfo baxInfo;
    if (baxInfo.load() == 0) baxHost = baxInfo.hostName;
    LumInfo lumInfo;
    if (lumInfo.load() == 0) lumHost = lumInfo.hostName;
    if (lumHost.length() > 0 || baxHost.length() > 0) {
        lum = isLocalHost(lumHost);
        bax = isLocalHost(baxHost);
    }
    if (lumLocal) *lumLocal = lum;
    if (baxLocal) *baxLocal = bax;
}

void isGUILocal(bool* guiLocal) {
    readAgentResourceFile();
    bool local = false;
    GUIInfo info;
    if (info.load() == 0 && info.hostName.length() > 0) local = isLocalHost(info.hostName);
    if (guiLocal) *guiLocal = local;
}

int32_t findGUIUrl(char* buffer, int32_t size) {
    initAgentLogging();
    if (!usable(buffer, size)) return 0;
    buffer[0] = '\0';
    const ACE_CString address = getGuiUrl();
    if (isGuiUrl(address)) copyText(buffer, size, address);
    return 0;
}

int32_t getKELOString(int32_t messageId, char* buffer, int32_t size) {
    initAgentLogging();
    if (usable(buffer, size)) copyText(buffer, size, vor::messageText(messageId));
    return 0;
}

int32_t getKELOStringWithParam1(int32_t messageId, const char* parameter, char* buffer, int32_t size) {
    initAgentLogging();
    if (usable(buffer, size)) copyText(buffer, size, vor::formatMessage(messageId, textOrEmpty(parameter)));
    return 0;
}

void finiLogging(bool reset) {
    if (reset) {
        agentState().loggingInitialised = false;
        return;
    }
    log4cxx::Logger::getRootLogger()->closeNestedAppenders();
    agentState().loggingInitialised = true;
}

}  // extern "C"
