// The reference event plug-in: appends one line per event to the file named
// by KELO_EVENT_FILE, so operators and tests can see the events:
//   <local time> <program> <component> <code> <name> <level> [<parameter>] <message>
// The file is created 0600 (events may carry user data) and opened for each
// event, so it can be moved away or removed at any time.
#include "platform/evnotify/evnotify_plugin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

namespace {

struct EventFile {
    std::string path;
    std::string parameter;
};

// One event stays one line whatever its message holds.
std::string oneLine(const char* text) {
    std::string line(text ? text : "");
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

std::string localTime() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buffer[32];
    size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(buffer, length);
}

bool appendLine(const std::string& path, const std::string& line) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == line.size();
}

}  // namespace

extern "C" {

int evnotify_plugin_open(const char* parameter, void** state) {
    const char* path = std::getenv("KELO_EVENT_FILE");
    if (!path || !*path || !state) return -1;
    *state = new (std::nothrow) EventFile{path, oneLine(parameter)};
    return *state ? 0 : -1;
}

int evnotify_plugin_notify(void* state, const evnotify_event* event) {
    const EventFile* file = static_cast<const EventFile*>(state);
    if (!file || !event) return -1;
    std::string line = localTime() + " " + oneLine(event->program) + " " + oneLine(event->component) + " " +
                       std::to_string(event->code) + " " + oneLine(event->name) + " " + std::to_string(event->level) +
                       " [" + file->parameter + "] " + oneLine(event->message) + "\n";
    return appendLine(file->path, line) ? 0 : -1;
}

void evnotify_plugin_close(void* state) { delete static_cast<EventFile*>(state); }

}  // extern "C"
