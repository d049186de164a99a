/*
 * Finds one table's history files and hands out their bytes. The constructor opens the live file
 * and then lists the rolled ones. read() serves whichever file is open, and openNextFile()
 * replaces path, descriptor, size and position with those of the next older file. A file that
 * cannot be opened is not reported at that point: the descriptor stays -1 and the next read()
 * throws.
 */
#include "servers/ork/history/LogReader.h"

#include "servers/ork/history/HistoryErrors.h"
#include "servers/ork/history/TimeConverter.h"
#include "base/VorException.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <tuple>

namespace {

#define READER_LOCATION vor::location("LogReader", __LINE__)

// A regular file opened read only with its size; -1 for anything else (a
// directory in the place of the live file included).
int openRegular(const std::string& path, uint64_t& size) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat status {};
    // The check runs on the descriptor, not the path, so type and size belong to the very file
    // that was opened.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    size = static_cast<uint64_t>(status.st_size);
    return descriptor;
}

// The stamp of a rolled file of the table: exactly "<prefix>.<stamp>" with
// a stamp that parses. Only names that begin with the prefix count, so
// application "x" never reads the files of application "myx".
bool rolledStamp(const std::string& name, const std::string& prefix, std::tm& stamp) {
    // The length test comes first: it keeps name[prefix.size()] in range and demands at least one
    // character after the dot.
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.')
        return false;
    const std::string text = name.substr(prefix.size() + 1);
    // A further dot means something was appended to a rolled name, as in "<prefix>.<stamp>.gz",
    // and such a file is not read.
    if (text.find('.') != std::string::npos) return false;
    try {
        TimeConverter::fromString(text.c_str(), stamp);
    } catch (VorException* failure) {
        // The failure arrives as a pointer, so this handler has to free both it and its error
        // info.
        delete failure->getErrorInfo();
        delete failure;
        return false;
    }
    return true;
}

std::tuple<int, int, int, int, int, int> whenOf(const HistoryFileEntry& entry) {
    return std::make_tuple(entry.year, entry.month, entry.day, entry.hour, entry.minute, entry.second);
}

}  // namespace

LogReader::LogReader(const std::string& directory, const std::string& application, const std::string& table) {
    // The descriptor stays -1 and the list empty, so read() throws and openNextFile() returns
    // false.
    if (directory.empty()) return;
    // Application "ork" and table "task" give "ork_task.kelodb".
    const std::string prefix = application + "_" + table + ".kelodb";
    path_ = directory + "/" + prefix;
    descriptor_ = openRegular(path_, readable_);
    scan(directory, prefix);
}

LogReader::~LogReader() { close(); }

void LogReader::scan(const std::string& directory, const std::string& prefix) {
    DIR* listing = ::opendir(directory.c_str());
    if (!listing) return;
    while (const dirent* item = ::readdir(listing)) {
        std::tm stamp{};
        if (!rolledStamp(item->d_name, prefix, stamp)) continue;
        HistoryFileEntry entry;
        entry.path = directory + "/" + item->d_name;
        struct stat status {};
        if (::stat(entry.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        entry.size = static_cast<uint64_t>(status.st_size);
        // tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
        entry.year = stamp.tm_year + 1900;
        entry.month = stamp.tm_mon + 1;
        entry.day = stamp.tm_mday;
        entry.hour = stamp.tm_hour;
        entry.minute = stamp.tm_min;
        entry.second = stamp.tm_sec;
        entries_.push_back(entry);
    }
    ::closedir(listing);
    // readdir returns names in no fixed order, so the reading order is made here.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const HistoryFileEntry& a, const HistoryFileEntry& b) { return whenOf(a) > whenOf(b); });
}

void LogReader::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

void LogReader::read(uint32_t maxBytes, char* buffer, uint32_t& count) {
    count = 0;
    uint64_t wanted = maxBytes;
    // With 100 readable bytes, position 90 and maxBytes 64, only 10 are wanted. At the end of the
    // file nothing is wanted, and the call returns a count of 0 without throwing.
    if (readable_ > position_ && readable_ - position_ < wanted) wanted = readable_ - position_;
    if (readable_ <= position_) wanted = 0;
    bool failed = descriptor_ < 0;
    while (!failed && count < wanted) {
        const ssize_t got = ::read(descriptor_, buffer + count, wanted - count);
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 bytes here means the file is now shorter than its recorded size, so it
        // counts as a failure.
        if (got <= 0) {
            failed = true;
            break;
        }
        count += static_cast<uint32_t>(got);
    }
    // Moved on before any throw, so the position matches the bytes delivered.
    position_ += count;
    if (!failed) return;
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0)
        vor::throwError(HISTORY_FILE_NOT_FOUND, "", READER_LOCATION, {path_.c_str()});
    vor::throwError(history::FILE_SHORT_READ, "", READER_LOCATION,
                    {path_.c_str(), std::to_string(maxBytes).c_str(), std::to_string(count).c_str()});
}

bool LogReader::openNextFile() {
    close();
    if (next_ >= entries_.size()) return false;
    // The index advances even if the open below fails, so a caller can step past an unreadable
    // file by calling again.
    const HistoryFileEntry& entry = entries_[next_++];
    path_ = entry.path;
    uint64_t size = 0;
    descriptor_ = openRegular(path_, size);
    readable_ = entry.size;
    position_ = 0;
    return true;
}
