#ifndef SERVERS_ORK_TESTS_EVENTFILE_H
#define SERVERS_ORK_TESTS_EVENTFILE_H

// System events seen through the event-file plug-in: while one lives, the
// process's events go to a file in a fresh folder, read back by id.

#include "EventNotification.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <fstream>
#include <string>
#include <vector>

class EventFile {
public:
    EventFile() { ok = vor::EventNotificationSingleton::instance()->init("") == 0; }
    ~EventFile() { vor::EventNotificationSingleton::instance()->fini(); }
    EventFile(const EventFile&) = delete;
    EventFile& operator=(const EventFile&) = delete;

    // The message of each event with the id, in order.
    std::vector<std::string> messagesOf(int32_t id) const {
        std::vector<std::string> messages;
        std::ifstream in(path_);
        const std::string key = " " + std::to_string(id) + " ";
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(key);
            if (at != std::string::npos) messages.push_back(line);
        }
        return messages;
    }

    bool ok = false;

private:
    testing_util::TempDir dir_;
    std::string path_ = dir_.file("events.log");
    testing_util::ScopedEnv file_{"KELO_EVENT_FILE", path_.c_str()};
    testing_util::ScopedEnv libDir_{"ANK_LIBDIR", EVENT_PLUGIN_DIR};
    testing_util::ScopedEnv plugin_{"ANK_EVENT_PLUGIN", (std::string(EVENT_PLUGIN_NAME) + "[ork]").c_str()};
    testing_util::ScopedEnv mask_{"ANK_EVENT_MASK", nullptr};
};

#endif
