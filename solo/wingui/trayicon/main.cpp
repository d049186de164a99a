// kelotray: the single-host stack's tray control panel.
#include "solo/wingui/trayicon/Panel.h"

#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace kelotray {
std::string aboutTitle(const std::string& catalogueTitle);
void runAboutDialog(const std::string& title);
}  // namespace kelotray

int main(int argc, char** argv)
{
    using namespace kelotray;
    std::string explicitHome;
    bool startAtLaunch = false;
    for (int i = 1; i < argc; ++i) {
        const char* token = argv[i];
        if (token[0] != '-' && token[0] != '/' && token[0] != '?')
            continue;
        const char* option = token + 1;
        if (::strcasecmp(option, "h") == 0 || ::strcasecmp(option, "-help") == 0) {
            desktop::noticeBox(kPanelCaption, "Usage: kelotray -V -h");
            return 0;
        }
        if (::strcasecmp(option, "V") == 0) {
            runAboutDialog(aboutTitle(""));
            return 0;
        }
        if (::strcasecmp(option, "top") == 0 && i + 1 < argc)
            explicitHome = argv[++i];
        else if (::strcasecmp(option, "Start") == 0)
            startAtLaunch = true;
    }

    desktop::WindowLock instance(kStatusTitle);
    if (!instance.acquired()) {
        desktop::messageBox(kPanelCaption, "The Voralis Solo control panel is already started.");
        return 0;
    }
    agentlib::AgentLibrary library;
    desktop::EventLoop loop(kStatusTitle);
    Panel panel(loop, library, startAtLaunch);
    loop.onLine([&panel](const std::string& line) { panel.handleLine(line); });
    // A panel that could not start (no home, no library) ends with a failure.
    const bool started = panel.start(explicitHome);
    if (started) {
        panel.publish();
        loop.run([&panel] { panel.publish(); });
    }
    // Nothing of this panel is left for the next one to find.
    loop.closeSocket();
    instance.release();
    // The workers that are still running get this pause, then the process ends
    // without running destructors under them.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    std::fflush(nullptr);
    ::_exit(started ? 0 : 1);
}
