// Reports one line at each of the levels 3, 4, 6 and 7 through the event-log
// writer and prints what reached it: "<priority>|<source>|<message>".
#include "ank/base/log/eventlog.h"
#include "ank/base/support/qrt_env.h"

#include <cstdio>

namespace {

void print(const char* source, int priority, const char* message) {
    std::printf("%d|%s|%s\n", priority, source, message);
}

}  // namespace

int main() {
    if (initenv_(qrtParams, nullptr) < 0) return 2;
    setEventLogWriter_(print);
    const int levels[] = {3, 4, 6, 7};
    for (int level : levels) {
        char text[32];
        std::snprintf(text, sizeof(text), "level %d", level);
        reportToEventLog_(level, text);
    }
    return 0;
}
