#ifndef SERVERS_TEP_DAEMON_INSTANCES_SERVICEOUTPUT_H
#define SERVERS_TEP_DAEMON_INSTANCES_SERVICEOUTPUT_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace tep {

// A service process's standard output and error, kept in a log of its own:
// the process writes to a pipe that a thread of the instance manager copies
// into the file (for its owner only, 0600). Past maxBytes the file rolls to
// "<file>.1", the one older file kept, so the two never hold more than twice
// that. The last lines stay at hand for the text of a failed start.
class ServiceOutput {
public:
    static const size_t DEFAULT_MAX_BYTES = 1024 * 1024;
    static const size_t DEFAULT_LAST_LINES = 5;

    explicit ServiceOutput(std::string path, size_t maxBytes = DEFAULT_MAX_BYTES,
                           size_t lastLineCount = DEFAULT_LAST_LINES);
    // Stops the reading, whatever still holds the pipe open.
    ~ServiceOutput();
    ServiceOutput(const ServiceOutput&) = delete;
    ServiceOutput& operator=(const ServiceOutput&) = delete;

    // Opens the log and the pipe: the write end for the process's standard
    // output and error, -1 when either cannot be had (errno says why).
    int open();
    // Once the process runs: the write end is closed here, and the reading starts.
    void started();
    // Waits until every writer has closed the pipe, at most timeoutMs; true when they have.
    bool waitForEnd(int timeoutMs);
    // The last lines the process wrote, oldest first, joined by " | ".
    std::string lastLines() const;
    const std::string& path() const { return path_; }
    // The pipe's write end between open and started; -1 otherwise.
    int writeEnd() const { return writeEnd_; }

    // The log of a service on this host: "<folder>/service.<service>.<host>.<application>[.<index>].log",
    // each name reduced to letters, digits, '-' and '_' (a name is no path).
    static std::string logPath(const std::string& folder, const std::string& service, const std::string& host,
                               const std::string& application, const std::string& index);

private:
    void read();
    void write(const char* data, size_t length);
    void keepLines(const char* data, size_t length);
    bool openFile();

    const std::string path_;
    const size_t maxBytes_;
    const size_t lastLineCount_;
    int file_ = -1;
    size_t fileBytes_ = 0;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    // The reader's stop: written to by the destructor.
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::thread reader_;

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool outputEnded_ = false;
    std::deque<std::string> lines_;
    std::string partialLine_;
};

}  // namespace tep

#endif
