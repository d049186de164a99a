/*
 * Writes each accepted event to the log and, while the event library is in use, hands it to that
 * library for its plug-ins. Setup runs in a fixed order under the mutex: library, threshold,
 * plug-ins, then the initialised_ flag, so a first setup that fails part-way leaves events logged
 * only. Raising takes the same mutex, so it never overlaps setup or shutdown. The inner steps
 * report failure by throwing, and VOR_GUARDED at the public operations turns that into the
 * returned code.
 */
#include "common/events/EventNotification.h"

#include "common/events/EventErrors.h"
#include "common/events/EventTable.h"
#include "base/KeloI18n.h"
#include "base/TextUtil.h"
#include "base/VorException.h"

#include "platform/evnotify/evnotify.h"
#include "solo/librud/rud.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstring>
#include <string>

namespace vor {

namespace {

VOR_LOGGER(eventNotificationLogger, "kelo.common.EventAgent")

const char eventNotificationComponent[] = "VOR";
// The longest accepted path in bytes, without the terminating null: 259 passes, 260 is refused.
const size_t maxModulePath = 259;

// A setting read through the orchestration layer, given back at scope end.
class ConfParam {
public:
    explicit ConfParam(const char* name) : value_(rud_getconfparam(name, 0)) {}
    ~ConfParam() { rud_free_string(&value_); }
    // Copying is barred because two holders would free the same string.
    ConfParam(const ConfParam&) = delete;
    ConfParam& operator=(const ConfParam&) = delete;
    // Null when the setting could not be read, so callers test it before use. The text lives only
    // as long as this object.
    const char* get() const { return value_; }

private:
    char* value_;
};

// The comparison is exact and case-sensitive: "LOG_WARNING" gives 3, which lets levels 2 and 3
// through and holds back 4, while "log_info" falls to 0, where the tests see no event reach the
// plug-in.
int thresholdForMask(const char* mask) {
    if (std::strcmp(mask, "LOG_INFO") == 0) return 4;
    if (std::strcmp(mask, "LOG_WARNING") == 0) return 3;
    if (std::strcmp(mask, "LOG_ERR") == 0) return 2;
    return 0;
}

// Throws on the first module that does not load, which ends the caller's loop, so later items are
// not tried. The error carries the full path and the parameter.
void loadPlugin(const std::string& path, const std::string& parameter) {
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::loadPlugins Loading plugin module <" << path << "> with parameter <"
                                                                                   << parameter << ">");
    // A longer path would have to be cut, and a cut path names another module.
    if (path.size() > maxModulePath || event_loadplugin(path.c_str(), parameter.c_str()) != 0)
        throwError(EVENT_PLUGIN_NOT_LOADED, "", VOR_LOCATION, ArgList{path.c_str(), parameter.c_str()});
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::loadPlugins Loaded plugin module <" << path << "> with parameter <"
                                                                                  << parameter << ">");
}

}  // namespace

int32_t EventNotification::init(const ACE_CString&) {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::init Entered:...");
    int32_t result = VOR_GUARDED([this]() -> int32_t {
        initEventFramework();
        loadPlugins();
        // Set only after both steps returned without throwing, since raiseEvent takes this flag as
        // leave to call event_trigger.
        initialised_ = true;
        return 0;
    });
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::init Leave:...");
    return result;
}

// May be called repeatedly or without init: with the flag false, event_fini is skipped and the
// result is still 0.
int32_t EventNotification::fini() {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    return VOR_GUARDED([this]() -> int32_t {
        // Cleared as well, so that events raised after the library's use has
        // ended are only logged and never reach a finished library.
        if (initialised_) event_fini();
        initialised_ = false;
        return 0;
    });
}

// Takes no lock itself, because raiseEvent acquires mutex_ and an ACE_Thread_Mutex is not
// recursive. The text is formatted before the code is checked, so a refused code is reported by
// raiseEvent.
int32_t EventNotification::triggerEventInterface(EventInfo event) {
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::triggerEventInterface Entered: with code <" << event.code << ">.");
    ACE_CString message = formatMessageArgs(event.code, ArgList(event.texts, event.texts + 5));
    int32_t result = raiseEvent(event.code, message);
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::triggerEventInterface Leave: ...");
    return result;
}

int32_t EventNotification::raiseEvent(int32_t code, const ACE_CString& message) {
    ACE_Guard<ACE_Thread_Mutex> guard(mutex_);
    return VOR_GUARDED([&]() -> int32_t {
        // Checked first, so a refused code leaves no event line in the log.
        if (!isAcceptedEvent(code)) throwError(EVENT_CODE_NOT_ACCEPTED, "", VOR_LOCATION, ArgList{toString(code)});
        int32_t level = 0;
        // Our event library learns the levels only from event_init; before
        // that, or when it failed, they come from the same table, so events
        // are still logged locally at their level.
        if (event_getlevel4code(eventNotificationComponent, code, &level) != 0) level = definedEventLevel(code);
        // Logging comes before the hand-over, so the line exists even when the library or a
        // plug-in fails and the caller gets EVENT_TRIGGER_FAILED.
        logEvent(level, code, message);
        if (initialised_) triggerEvent(eventNotificationComponent, code, message);
        return 0;
    });
}

void EventNotification::initEventFramework() {
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::initEventFramework Entered:...");
    int result = event_init("eventtest", eventDefinitionCount(), eventDefinitions(), 4);
    if (result != 0) throwError(EVENT_INIT_FAILED, "", VOR_LOCATION, ArgList{toString(result)});
    ConfParam mask("ANK_EVENT_MASK");
    // An unset mask is no error. The library stays as event_init left it, and levels 2 to 4 reach
    // the plug-ins as with LOG_INFO.
    if (!mask.get()) {
        LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::initEventFramework Leave:...");
        return;
    }
    event_setthreshold(thresholdForMask(mask.get()));
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::initEventFramework Leave with event mask " << mask.get());
}

// Both settings must be present or init fails, but an empty plug-in text is accepted and loads
// nothing.
void EventNotification::loadPlugins() {
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::loadPlugins Entered:...");
    ConfParam libDir("ANK_LIBDIR");
    if (!libDir.get()) {
        LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::loadPlugins failed to get ANK_LIBDIR from RUDAPI rud_getconfparam.");
        throwError(EVENT_LIBDIR_MISSING, "", VOR_LOCATION, ArgList{"ANK_LIBDIR"});
    }
    ConfParam plugins("ANK_EVENT_PLUGIN");
    if (!plugins.get()) {
        LOG4CXX_DEBUG(eventNotificationLogger(),
                      "EventNotification::loadPlugins failed to get ANK_EVENT_PLUGIN from RUDAPI rud_getconfparam.");
        throwError(EVENT_PLUGIN_SETTING_MISSING, "", VOR_LOCATION, ArgList{"ANK_EVENT_PLUGIN"});
    }
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::loadPlugins ANK_LIBDIR=<" << libDir.get() << " > and ANK_EVENT_PLUGIN=<"
                                                                        << plugins.get() << ">");
    // Items are name[parameter] one after the other; nothing between them is
    // skipped, and an item without both brackets ends the list.
    const std::string text(plugins.get());
    // For "modA[p1]modB[p2]" the first pass finds the brackets at 4 and 7 and loads modA with p1.
    // The second starts at 8, finds 12 and 15 and loads modB with p2. The third starts at 16,
    // finds no bracket and stops.
    size_t start = 0;
    for (;;) {
        size_t open = text.find('[', start);
        if (open == std::string::npos) break;
        // Searched only behind the opening bracket, so "modA]p1[" holds no item.
        size_t close = text.find(']', open + 1);
        if (close == std::string::npos) break;
        loadPlugin(std::string(libDir.get()) + "/" + text.substr(start, open - start),
                   text.substr(open + 1, close - open - 1));
        start = close + 1;
    }
}

void EventNotification::triggerEvent(const char* componentName, int32_t code, const ACE_CString& message) {
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::triggerEvent Entered: with code <"
                              << code << "> and message <" << message.c_str() << "> for component <" << componentName
                              << ">");
    if (event_trigger(componentName, code, 1, message.c_str()) != 0)
        throwError(EVENT_TRIGGER_FAILED, "", VOR_LOCATION, ArgList{message});
    LOG4CXX_DEBUG(eventNotificationLogger(), "EventNotification::triggerEvent Leave: ...");
}

void EventNotification::logEvent(int32_t level, int32_t code, const ACE_CString& message) {
    log4cxx::LevelPtr logLevel;
    switch (level) {
    // Leaves before a line is built, and counts as success.
    case 0: return;
    case 1: logLevel = log4cxx::Level::getFatal(); break;
    case 2: logLevel = log4cxx::Level::getError(); break;
    case 3: logLevel = log4cxx::Level::getWarn(); break;
    case 4: logLevel = log4cxx::Level::getInfo(); break;
    default: throwError(EVENT_LEVEL_INVALID, "", VOR_LOCATION, ArgList{toString(level)});
    }
    // Tested before the line is put together. forcedLog below does not check the level again.
    if (!eventNotificationLogger()->isEnabledFor(logLevel)) return;
    ACE_CString line("Code[S");
    line += toString(code);
    line += "]: ";
    line += message;
    eventNotificationLogger()->forcedLog(logLevel, line.c_str(), LOG4CXX_LOCATION);
}

}  // namespace vor
