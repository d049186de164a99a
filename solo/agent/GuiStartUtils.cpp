#include "GuiStartUtils.h"

#include "AgentMessages.h"
#include "AgentOutput.h"
#include "GuiAddress.h"
#include "KeloI18n.h"
#include "ProcessManager.h"

#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("agent.GuiStartUtils");
    return instance;
}

// The desktop's own opener takes the address as its one argument; no shell
// sees the address. Every desktop browser here opens tabs, so the address is
// always opened directly. Whether the opener succeeds is not examined.
void openInBrowser(const ACE_CString& url) {
    LOG4CXX_DEBUG(logger(), "Tab browser URL: " << url.c_str());
    ProcessOptions options;
    options.argv = {"xdg-open", url};
    options.mode = SpawnMode::Detached;
    ProcessManager* manager = ProcessManager::instance();
    pid_t pid = manager->spawn(options);
    if (pid > 0) manager->remove(pid);
}
}  // namespace

int32_t startGUIURL(const ACE_CString& url, int32_t waitCount) {
    ACE_CString result = "Started";
    if (waitCount > 0) {
        bool answered = waitForGui(waitCount, waitCount);
        LOG4CXX_DEBUG(logger(), "GUI Started returned: " << (answered ? "true" : "false"));
        if (!answered) {
            result = vor::messageText(agent_msg::GUI_NOT_ANSWERING);
            printMessage(result);
            return 0;
        }
    }
    openInBrowser(url);
    printMessage(result);
    return 0;
}
