#ifndef SERVERS_ORK_HISTORY_LOGREADER_H
#define SERVERS_ORK_HISTORY_LOGREADER_H

#include "base/Referable.h"

#include <cstdint>
#include <string>
#include <vector>

// One rolled history file found by the directory scan.
struct HistoryFileEntry {
    std::string path;
    uint64_t size = 0;  // when the scan saw it
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The files of one table of one application, in reading order: the live file
// "<app>_<table>.kelodb" first (only up to the size it had when the reader
// was made, as the writer may still append), then the rolled files
// "<app>_<table>.kelodb.<stamp>" newest first. Used by one thread.
class LogReader : public Referable {
public:
    // An empty directory gives a reader without files.
    LogReader(const std::string& directory, const std::string& application, const std::string& table);
    ~LogReader() override;
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // Reads at most maxBytes of the open file, never past its readable size.
    // Throws 0x8f013886 (path) when the file is gone and 0x8f013885 (path,
    // maxBytes, count) when fewer bytes than wanted arrived, a read without
    // an open file included.
    void read(uint32_t maxBytes, char* buffer, uint32_t& count);
    // Closes the open file and opens the next rolled file; false when none
    // is left.
    bool openNextFile();
    // The path of the file being read.
    const std::string& path() const { return path_; }
    // The rolled files in reading order (for tests and traces).
    const std::vector<HistoryFileEntry>& entries() const { return entries_; }

private:
    void close();
    void scan(const std::string& directory, const std::string& prefix);

    int descriptor_ = -1;
    std::string path_;
    uint64_t readable_ = 0;
    uint64_t position_ = 0;
    std::vector<HistoryFileEntry> entries_;
    size_t next_ = 0;
};

#endif
