#ifndef SERVERS_ORK_HISTORY_WRITERSEAMS_H
#define SERVERS_ORK_HISTORY_WRITERSEAMS_H

#include <ctime>
#include <functional>

// The clock, the pause between rename attempts and the rename of the history
// file writer. Tests install their own; an empty member means the system's.
namespace history {

struct WriterSeams {
    std::function<time_t()> now;
    std::function<void(unsigned seconds)> pause;
    // 0, or -1 with errno set; never replaces an existing target.
    std::function<int(const char* from, const char* to)> rename;
};

void setWriterSeams(const WriterSeams& seams);

time_t now();
void pause(unsigned seconds);
int renameWithoutReplacing(const char* from, const char* to);

}  // namespace history

#endif
