#ifndef SOLO_WINGUI_TRAYICON_PANEL_H
#define SOLO_WINGUI_TRAYICON_PANEL_H

/* The tray control panel: the tray icon and menu, the hidden status window
 * with its host list, the once-a-second stack monitor, and the start and stop
 * of the local stack and the hosts. Everything runs on the loop's thread
 * except the three workers (in-process agent, host stop, status poll), which
 * hand their row changes to the loop. */

#include "solo/wingui/agentlib/AgentLibrary.h"
#include "solo/wingui/trayicon/HostLogin.h"
#include "solo/wingui/trayicon/HostRows.h"
#include "solo/wingui/trayicon/TrayHostNames.h"
#include "platform/desktop/desktop.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelotray {

extern const char* const kVersion;
extern const char* const kStatusTitle;
extern const char* const kPanelCaption;

class Panel {
public:
    Panel(desktop::EventLoop& loop, agentlib::AgentLibrary& library, bool startAtLaunch);
    ~Panel();

    /* The start-up sequence; false when it ended the panel (its message shown). */
    bool start(const std::string& explicitHome);
    /* One input line from the window's socket. */
    void handleLine(const std::string& line);
    /* Writes the state file unless the window is gone. */
    void publish();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        bool exists() const { return thread.joinable(); }
        bool ended() const { return done && *done; }
    };
    struct MenuItem {
        int id;  // 0: separator
        std::string text;
        bool enabled;
    };

    // Tray and menu.
    void setupTray();
    void updateStackState();
    void setMenuEnabled(bool enable, bool keepShowHide);
    MenuItem* menuItem(int id);
    void trayMessage(int lParam);
    void menuCommand(int id);
    void checkLocalStack();

    // Status window.
    void toggleStatusWindow();
    void startStatusPoll();
    void showSelectionMenu();
    void chooseSelection(int id);

    // Start and stop.
    void toggleLocalStack();
    void startHosts(bool selectedOnly);
    enum class HostStart { Started, Unusable, Failed, InProcess };
    HostStart startOneHost(const std::string& name, uint32_t* error);
    void startStopWorker(bool selectedOnly);
    void launchAgentThread();

    // Console and About.
    void openConsole(const std::string& suffix);
    void showAbout();

    void shutdownPanel();
    std::vector<HostEntry> hostList(bool ownTypeOnly);
    std::string text(int id);
    std::string textWithVersion(int id);
    std::string systemErrorText(uint32_t code);
    void message(const std::string& text);
    void launchWorker(Worker& worker, std::function<void()> body);
    static void joinIfEnded(Worker& worker);
    bool workerInLibrary() const;

    desktop::EventLoop& loop_;
    agentlib::AgentLibrary& library_;
    desktop::Window window_;
    bool startAtLaunch_;
    std::string localHost_;
    std::atomic<bool> running_{false};
    bool destroyed_ = false;

    // The texts the window shows while a worker may hold the library, read at start.
    std::string caption_, runningText_, stoppedText_, columnTitles_[3], startItemText_, stopItemText_,
        balloonTitle_, pollText_, cancelPollText_, startSelectedText_, stopSelectedText_;
    bool trayShown_ = false;
    int iconGroup_ = 0;
    std::string tooltip_, balloonText_;
    std::vector<MenuItem> menu_;
    bool menuOpen_ = false;
    bool consoleKnown_ = false;

    bool windowVisible_ = false;
    std::string button1Text_, button2Text_;
    bool button1Enabled_ = true;
    bool busyCursor_ = false;
    HostRows rows_;
    std::vector<MenuItem> selectionMenu_;
    bool selectionMenuOpen_ = false;

    bool shownRunning_ = false;  // what the menu, icon and row of the local stack show
    int probeCountdown_ = 0;
    int lastAgentStatus_ = -1;
    std::atomic<bool> pollCancel_{false};
    Worker agentThread_, stopWorker_, pollWorker_;
    HostLogin login_;
};

}  // namespace kelotray

#endif
