#include "solo/agent/app/GuiStartUtils.h"

#include "solo/agent/support/AgentMessages.h"
#include "solo/agent/support/AgentOutput.h"
#include "solo/agent/app/GuiAddress.h"
#include "base/KeloI18n.h"
#include "solo/agent/processes/ProcessManager.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {
const int32_t BROWSER_FAILED = 1;

VOR_LOGGER(guiStartUtilsLogger, "agent.GuiStartUtils")

const char* const OPENER = "xdg-open";
// The opener hands the address to the browser and ends; one that is still
// running after this wait (a browser kept in its foreground) counts as opened.
const std::chrono::seconds OPENER_WAIT(10);

// The desktop's own opener takes the address as its one argument; no shell
// sees the address. Every desktop browser here opens tabs, so the address is
// always opened directly. Empty when it opened, else why not.
ACE_CString openInBrowser(const ACE_CString& url) {
    LOG4CXX_DEBUG(guiStartUtilsLogger(), "Tab browser URL: " << url.c_str());
    ProcessOptions options;
    options.argv = {OPENER, url};
    options.mode = SpawnMode::Detached;
    ProcessManager* manager = ProcessManager::instance();
    pid_t pid = manager->spawn(options);
    if (pid <= 0) return ACE_CString(OPENER) + " could not be started: " + std::strerror(errno);
    ACE_CString reason;
    if (manager->waitFor(pid, OPENER_WAIT) && manager->exitStatusOf(pid) != 0)
        reason = ACE_CString(OPENER) + " ended with status " + toString(manager->exitStatusOf(pid));
    manager->remove(pid);
    return reason;
}
}  // namespace

int32_t startGUIURL(const ACE_CString& url, int32_t waitCount) {
    ACE_CString result = "Started";
    if (waitCount > 0) {
        bool answered = waitForGui(waitCount, waitCount);
        LOG4CXX_DEBUG(guiStartUtilsLogger(), "GUI Started returned: " << (answered ? "true" : "false"));
        if (!answered) {
            result = vor::messageText(agent_msg::GUI_NOT_ANSWERING);
            printMessage(result);
            return 0;
        }
    }
    const ACE_CString failure = openInBrowser(url);
    if (failure.length() > 0) {
        ACE_CString text = vor::formatMessage(agent_msg::BROWSER_NOT_OPENED, url, failure);
        LOG4CXX_ERROR(guiStartUtilsLogger(), text.c_str());
        printError(text);
        return BROWSER_FAILED;
    }
    printMessage(result);
    return 0;
}
