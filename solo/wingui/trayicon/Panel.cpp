#include "solo/wingui/trayicon/Panel.h"

#include "solo/wingui/trayicon/Layouts.h"
#include "solo/wingui/trayicon/PanelEnvironment.h"
#include "platform/svcctl/svcctl.h"

#include <cstdlib>
#include <sstream>

namespace kelotray {

const char* const kVersion = "4.0.0";
const char* const kStatusTitle = "Voralis Solo Status (4.0.0)";
const char* const kPanelCaption = "Voralis Solo Control Panel";

namespace {
const char* const panelKServiceName = "keloservice.4.0.0";
constexpr int kShowHideItem = 2006;
constexpr int kConsoleItems[] = {2009, 2010};
}  // namespace

uint32_t connectShare(const std::string& share, const std::string& user, const std::string& password);
bool runLoginDialog(LoginForm& form);

Panel::Panel(desktop::EventLoop& loop, agentlib::AgentLibrary& library, bool startAtLaunch)
    : loop_(loop), library_(library), window_(kStatusTitle, statusWindowLayout(), loop), startAtLaunch_(startAtLaunch),
      rows_([](const std::string& a, const std::string& b) { return isSameHost(a, b); }),
      login_(connectShare, runLoginDialog,
             [this](int id, bool withVersion) { return withVersion ? textWithVersion(id) : text(id); },
             [this](uint32_t code) { return systemErrorText(code); })
{
}

Panel::~Panel()
{
    // Workers that did not end are left to the process end.
    for (Worker* worker : {&agentThread_, &stopWorker_, &pollWorker_})
        if (worker->exists())
            worker->thread.detach();
}

std::string Panel::text(int id) { return library_.getKELOString(id); }
std::string Panel::textWithVersion(int id) { return library_.getKELOStringWithParam1(id, kVersion); }

std::string Panel::systemErrorText(uint32_t code)
{
    std::string known = SvcErrorText(code);
    return known.empty() ? text(74036) + std::to_string(code) : known;
}

void Panel::message(const std::string& line) { desktop::messageBox(caption_, line); }

std::vector<HostEntry> Panel::hostList(bool ownTypeOnly)
{
    // The stack here writes "Linux64" for its hosts, so the list of this
    // system's hosts is the full list filtered by that type.
    std::vector<HostEntry> hosts;
    char** list = library_.getHosts(false);
    for (char** entry = list; entry != nullptr && *entry != nullptr; ++entry) {
        HostEntry host = splitEntry(*entry);
        if (!ownTypeOnly || sameText(host.type, kOwnHostType))
            hosts.push_back(host);
    }
    if (list != nullptr)
        library_.freeHosts(list);
    return hosts;
}

bool Panel::start(const std::string& explicitHome)
{
    localHost_ = localHostName();
    std::string home = findHome(explicitHome);
    if (home.empty()) {
        desktop::messageBox(kPanelCaption, "KELO_HOME environment variable not set.");
        shutdownPanel();
        return false;
    }
    setUpEnvironment(home);
    library_.setHome(home);
    if (!library_.load()) {
        desktop::messageBox(kPanelCaption, "Could not load " + library_.path());
        shutdownPanel();
        return false;
    }
    setupTray();
    button1Text_ = pollText_;
    button2Text_ = text(74003);
    for (const HostEntry& host : hostList(false))
        rows_.addOrUpdate(host.name, host.type, stoppedText_);
    iconGroup_ = 204;
    tooltip_ = textWithVersion(74005);
    balloonText_ = textWithVersion(74007);
    loop_.setTimer(1000, [this] { checkLocalStack(); });
    if (startAtLaunch_)
        loop_.post([this] { trayMessage(32769); });
    return true;
}

void Panel::setupTray()
{
    caption_ = textWithVersion(74016);
    runningText_ = text(74014);
    stoppedText_ = text(74015);
    for (int column = 0; column < 3; ++column)
        columnTitles_[column] = text(74024 + column);
    startItemText_ = text(74027);
    stopItemText_ = text(74028);
    pollText_ = text(74002);
    cancelPollText_ = text(74001);
    startSelectedText_ = text(74034);
    stopSelectedText_ = text(74035);
    balloonTitle_ = textWithVersion(74037);
    trayShown_ = true;
    menu_ = {{2001, startItemText_, true}, {0, "", true},           {2002, text(74029), true},
             {2003, text(74030), true},    {0, "", true},           {2009, text(74038), false},
             {2010, text(74039), false},   {0, "", true},           {kShowHideItem, text(74031), true},
             {2005, text(74032), true},    {2004, text(74033), true}};
}

Panel::MenuItem* Panel::menuItem(int id)
{
    for (MenuItem& item : menu_)
        if (item.id == id && id != 0)
            return &item;
    return nullptr;
}

void Panel::setMenuEnabled(bool enable, bool keepShowHide)
{
    for (MenuItem& item : menu_) {
        bool console = item.id == kConsoleItems[0] || item.id == kConsoleItems[1];
        if (enable)
            item.enabled = !console || consoleKnown_;
        else
            item.enabled = keepShowHide && item.id == kShowHideItem;
    }
}

void Panel::updateStackState()
{
    if (MenuItem* item = menuItem(2001))
        item->text = running_ ? stopItemText_ : startItemText_;
    consoleKnown_ = running_ && !library_.findGUIUrl().empty();
    for (int id : kConsoleItems)
        if (MenuItem* item = menuItem(id))
            item->enabled = consoleKnown_;
    iconGroup_ = running_ ? 206 : 204;
    tooltip_ = textWithVersion(running_ ? 74004 : 74005);
    balloonText_.clear();  // the balloon is shown at start-up only
}

void Panel::joinIfEnded(Worker& worker)
{
    if (worker.exists() && worker.ended()) {
        worker.thread.join();
        worker.done.reset();
    }
}

// A worker's call into the library (a host's status or stop) can take long,
// and the library takes one call at a time: the tick does not wait for it, so
// the window keeps taking input (a cancel among it). What needs the library
// waits for a tick when no worker is in it.
bool Panel::workerInLibrary() const
{
    return (pollWorker_.exists() && !pollWorker_.ended()) || (stopWorker_.exists() && !stopWorker_.ended());
}

void Panel::checkLocalStack()
{
    const bool libraryFree = !workerInLibrary();
    bool probeAgent = true;
    if (SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT)) {
        SC_HANDLE service = OpenService(manager, panelKServiceName, SERVICE_QUERY_STATUS);
        SERVICE_STATUS status;
        if (service == nullptr) {
            running_ = false;
        } else if (QueryServiceStatus(service, &status)) {
            bool up = status.dwCurrentState == SERVICE_RUNNING || status.dwCurrentState == SERVICE_START_PENDING;
            running_ = up;
            probeAgent = !up;
        } else {
            probeAgent = false;  // no answer: the flag stays
        }
        if (service != nullptr)
            CloseServiceHandle(service);
        CloseServiceHandle(manager);
    }
    if (probeAgent && !agentThread_.exists()) {
        if (probeCountdown_ > 0) {
            --probeCountdown_;
        } else if (libraryFree) {
            probeCountdown_ = 5;
            lastAgentStatus_ = library_.getStatus(resolveOwnHostName(hostList(true), localHost_));
        }
        running_ = lastAgentStatus_ == 0;
    }
    if (stopWorker_.exists() && stopWorker_.ended()) {
        joinIfEnded(stopWorker_);
        button1Enabled_ = true;
        setMenuEnabled(true, false);
    }
    if (agentThread_.exists()) {
        if (!agentThread_.ended()) {
            lastAgentStatus_ = 0;
        } else {
            joinIfEnded(agentThread_);
            lastAgentStatus_ = -1;
        }
        running_ = lastAgentStatus_ == 0;
    }
    if (pollWorker_.exists() && pollWorker_.ended()) {
        joinIfEnded(pollWorker_);
        setMenuEnabled(true, false);
        button1Text_ = pollText_;
        busyCursor_ = false;
    }
    if (!libraryFree)
        return;
    library_.finiLogging(running_);
    if (running_ != shownRunning_) {
        shownRunning_ = running_;
        updateStackState();
        rows_.update(localHost_, "", running_ ? runningText_ : stoppedText_);
    }
}

void Panel::trayMessage(int lParam)
{
    switch (lParam) {
    case 515: toggleStatusWindow(); break;
    case 516: menuOpen_ = true; break;  // the choice arrives as "menu <id>" or "menu none"
    case 2007: startHosts(true); break;
    case 2008: startStopWorker(true); break;
    case 32769:
        startAtLaunch_ = false;
        toggleLocalStack();
        break;
    default: break;
    }
}

void Panel::menuCommand(int id)
{
    switch (id) {
    case 2001: toggleLocalStack(); break;
    case 2002: startHosts(false); break;
    case 2003: startStopWorker(false); break;
    case 2009: openConsole(""); break;
    case 2010: openConsole("/../kelogui/loginSoloAction.do"); break;
    case kShowHideItem: toggleStatusWindow(); break;
    case 2005: {
        std::vector<bool> enabled;
        for (const MenuItem& item : menu_)
            enabled.push_back(item.enabled);
        setMenuEnabled(false, false);
        publish();
        showAbout();
        for (size_t i = 0; i < menu_.size(); ++i)
            menu_[i].enabled = enabled[i];
        break;
    }
    case 2004:
        shutdownPanel();
        loop_.quit();
        break;
    default: break;
    }
}

void Panel::toggleStatusWindow()
{
    if (windowVisible_) {
        windowVisible_ = false;
        return;
    }
    windowVisible_ = true;
    startStatusPoll();
}

void Panel::startStatusPoll()
{
    if (pollWorker_.exists())
        return;
    pollCancel_ = false;
    setMenuEnabled(false, true);
    button1Text_ = cancelPollText_;
    busyCursor_ = true;
    launchWorker(pollWorker_, [this] {
        char** list = library_.getHosts(false);
        std::vector<HostEntry> hosts;
        for (char** entry = list; entry != nullptr && *entry != nullptr; ++entry)
            hosts.push_back(splitEntry(*entry));
        std::vector<std::string> names;
        for (const HostEntry& host : hosts)
            names.push_back(host.name);
        bool listed = list != nullptr;
        loop_.post([this, names, listed] { rows_.sync(listed ? &names : nullptr); });
        for (const HostEntry& host : hosts) {
            if (pollCancel_)
                break;
            int status = library_.getStatus(host.name);
            if (!pollCancel_)
                loop_.post([this, host, status] {
                    rows_.addOrUpdate(host.name, host.type, status == 0 ? runningText_ : stoppedText_);
                });
        }
        if (list != nullptr)
            library_.freeHosts(list);
    });
}

void Panel::launchWorker(Worker& worker, std::function<void()> body)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    worker.done = done;
    worker.thread = std::thread([this, body, done] {
        body();
        *done = true;
        loop_.post([] {});  // wakes the loop so the end shows without waiting for a tick
    });
}

void Panel::showSelectionMenu()
{
    bool start = false, stop = false;
    const auto& rows = rows_.rows();
    for (auto row = rows.rbegin(); row != rows.rend() && !(start && stop); ++row) {
        if (!row->selected)
            continue;
        if (row->status == runningText_ || row->status != stoppedText_)
            stop = true;
        else if (sameText(row->type, kOwnHostType))
            start = true;
    }
    selectionMenu_.clear();
    if (start)
        selectionMenu_.push_back({2007, startSelectedText_, !busyCursor_});
    if (stop)
        selectionMenu_.push_back({2008, stopSelectedText_, !busyCursor_});
    selectionMenuOpen_ = true;
}

void Panel::chooseSelection(int id)
{
    bool offered = false;
    for (const MenuItem& item : selectionMenu_)
        offered = offered || (item.id == id && item.enabled);
    selectionMenuOpen_ = false;
    selectionMenu_.clear();
    if (offered && !busyCursor_)
        loop_.post([this, id] { trayMessage(id); });
}

void Panel::handleLine(const std::string& line)
{
    std::istringstream words(line);
    std::string verb, argument;
    words >> verb;
    if (destroyed_)
        return;
    if (verb == "tray" && words >> argument) {
        trayMessage(std::atoi(argument.c_str()));
    } else if (verb == "menu" && menuOpen_ && words >> argument) {
        menuOpen_ = false;
        MenuItem* item = argument == "none" ? nullptr : menuItem(std::atoi(argument.c_str()));
        if (item != nullptr && item->enabled)
            menuCommand(item->id);
    } else if (verb == "button" && words >> argument) {
        if (argument == "1" && button1Enabled_) {
            if (pollWorker_.exists())
                pollCancel_ = true;
            else
                startStatusPoll();
        } else if (argument == "2") {
            windowVisible_ = false;
        }
    } else if (verb == "close") {
        windowVisible_ = false;
    } else if (verb == "select") {
        std::vector<std::string> names;
        while (words >> argument)
            names.push_back(argument);
        rows_.select(names);
    } else if (verb == "context") {
        showSelectionMenu();
    } else if (verb == "choose" && selectionMenuOpen_ && words >> argument) {
        chooseSelection(argument == "none" ? 0 : std::atoi(argument.c_str()));
    }
}

void Panel::publish()
{
    if (destroyed_)
        return;
    std::vector<std::pair<std::string, std::string>> items;
    auto add = [&items](const std::string& name, const std::string& value) { items.emplace_back(name, value); };
    add("title", kStatusTitle);
    add("tray.shown", trayShown_ ? "1" : "0");
    add("tray.icon", std::to_string(iconGroup_));
    add("tray.tooltip", tooltip_);
    add("tray.balloon.title", balloonTitle_);
    add("tray.balloon.text", balloonText_);
    add("menu.open", menuOpen_ ? "1" : "0");
    for (size_t position = 0; position < menu_.size(); ++position) {
        const MenuItem& item = menu_[position];
        std::string key = "menu." + std::to_string(position);
        add(key, item.id == 0 ? "separator" : std::to_string(item.id) + "," + (item.enabled ? "1" : "0") + "," + item.text);
    }
    add("window.visible", windowVisible_ ? "1" : "0");
    add("button.1", std::string(button1Enabled_ ? "1" : "0") + "," + button1Text_);
    add("button.2", "1," + button2Text_);
    add("cursor", busyCursor_ ? "appstarting" : "arrow");
    add("list.216.column.0", columnTitles_[0] + ",96");
    add("list.216.column.1", columnTitles_[1] + ",64");
    add("list.216.column.2", columnTitles_[2] + "," + std::to_string(rows_.statusWidth() * 8));
    const auto& rows = rows_.rows();
    add("list.216.rows", std::to_string(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        add("list.216.row." + std::to_string(i),
            rows[i].name + "|" + rows[i].type + "|" + rows[i].status + "|" + (rows[i].selected ? "selected" : ""));
    add("context.open", selectionMenuOpen_ ? "1" : "0");
    for (size_t i = 0; i < selectionMenu_.size(); ++i)
        add("context." + std::to_string(i), std::to_string(selectionMenu_[i].id) + "," +
                                                 (selectionMenu_[i].enabled ? "1" : "0") + "," + selectionMenu_[i].text);
    window_.publish(items);
}

}  // namespace kelotray
