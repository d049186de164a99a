#ifndef TESTING_EVENTFILE_H
#define TESTING_EVENTFILE_H

#include "common/events/EventNotification.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <fstream>
#include <string>
#include <vector>

// System events seen through the event-file plug-in: while one lives, the
// process's events go to a file in a fresh folder, read back by id. The test
// target names the plug-in's folder and file (EVENT_PLUGIN_DIR,
// EVENT_PLUGIN_NAME).
namespace testing_util {

class EventFile {
public:
    // program: the tag the plug-in writes on each line ("ork", "tep").
    explicit EventFile(const std::string& program)
        : plugin_("ANK_EVENT_PLUGIN", (std::string(EVENT_PLUGIN_NAME) + "[" + program + "]").c_str()) {
        ok = vor::EventNotificationSingleton::instance()->init("") == 0;
    }
    ~EventFile() { vor::EventNotificationSingleton::instance()->fini(); }
    EventFile(const EventFile&) = delete;
    EventFile& operator=(const EventFile&) = delete;

    // The line of each event with the id, in order.
    std::vector<std::string> messagesOf(int32_t id) const {
        std::vector<std::string> messages;
        std::ifstream in(path_);
        const std::string key = " " + std::to_string(id) + " ";
        for (std::string line; std::getline(in, line);)
            if (line.find(key) != std::string::npos) messages.push_back(line);
        return messages;
    }

    bool ok = false;

private:
    TempDir dir_;
    std::string path_ = dir_.file("events.log");
    ScopedEnv file_{"KELO_EVENT_FILE", path_.c_str()};
    ScopedEnv libDir_{"ANK_LIBDIR", EVENT_PLUGIN_DIR};
    ScopedEnv plugin_;
    ScopedEnv mask_{"ANK_EVENT_MASK", nullptr};
};

}  // namespace testing_util

#endif
