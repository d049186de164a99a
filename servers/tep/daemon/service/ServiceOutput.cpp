#include "servers/tep/daemon/service/ServiceOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace tep {

namespace {

// What one kept line may hold: a process that writes without line ends
// costs no more memory than this.
const size_t MAX_LINE = 300;

std::string nameOnly(const std::string& name) {
    std::string safe;
    for (char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        safe += kept ? c : '_';
    }
    return safe.empty() ? "_" : safe;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ServiceOutput::ServiceOutput(std::string path, size_t maxBytes, size_t lastLineCount)
    : path_(std::move(path)), maxBytes_(maxBytes), lastLineCount_(lastLineCount) {}

ServiceOutput::~ServiceOutput() {
    if (reader_.joinable()) {
        const char stop = 0;
        if (::write(stopWrite_, &stop, 1) < 0) {
            // The pipe is ours and empty: a write cannot fail here.
        }
        reader_.join();
    }
    closeFd(readEnd_);
    closeFd(writeEnd_);
    closeFd(stopRead_);
    closeFd(stopWrite_);
    closeFd(file_);
}

std::string ServiceOutput::logPath(const std::string& folder, const std::string& service, const std::string& host,
                                   const std::string& application, const std::string& index) {
    std::string path = folder + "/service." + nameOnly(service) + "." + nameOnly(host) + "." + nameOnly(application);
    if (!index.empty()) path += "." + nameOnly(index);
    return path + ".log";
}

bool ServiceOutput::openFile() {
    // Not through a link planted in its place; the owner's alone whatever the umask.
    file_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file_ < 0) return false;
    struct stat info {};
    if (::fchmod(file_, 0600) != 0 || ::fstat(file_, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        closeFd(file_);
        errno = S_ISREG(info.st_mode) ? error : EINVAL;
        return false;
    }
    fileBytes_ = static_cast<size_t>(info.st_size);
    return true;
}

int ServiceOutput::open() {
    if (!openFile()) return -1;
    int output[2];
    int stop[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return -1;
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(output[0]);
        ::close(output[1]);
        errno = error;
        return -1;
    }
    readEnd_ = output[0];
    writeEnd_ = output[1];
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
    return writeEnd_;
}

void ServiceOutput::started() {
    closeFd(writeEnd_);
    if (readEnd_ >= 0) reader_ = std::thread([this] { read(); });
}

void ServiceOutput::read() {
    char buffer[4096];
    for (;;) {
        pollfd waits[2] = {{readEnd_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (waits[1].revents != 0) break;
        const ssize_t got = ::read(readEnd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        write(buffer, static_cast<size_t>(got));
        keepLines(buffer, static_cast<size_t>(got));
    }
    std::lock_guard<std::mutex> guard(mutex_);
    outputEnded_ = true;
    ended_.notify_all();
}

void ServiceOutput::write(const char* data, size_t length) {
    if (fileBytes_ > 0 && fileBytes_ + length > maxBytes_) {
        closeFd(file_);
        std::rename(path_.c_str(), (path_ + ".1").c_str());
        openFile();
    }
    while (file_ >= 0 && length > 0) {
        const ssize_t written = ::write(file_, data, length);
        if (written < 0 && errno == EINTR) continue;
        // A full disk loses the output, never the service.
        if (written <= 0) return;
        data += written;
        length -= static_cast<size_t>(written);
        fileBytes_ += static_cast<size_t>(written);
    }
}

void ServiceOutput::keepLines(const char* data, size_t length) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < length; ++i) {
        const char c = data[i];
        if (c != '\n') {
            if (c != '\r' && partialLine_.size() < MAX_LINE) partialLine_ += c;
            continue;
        }
        if (partialLine_.empty()) continue;
        lines_.push_back(std::move(partialLine_));
        partialLine_.clear();
        if (lines_.size() > lastLineCount_) lines_.pop_front();
    }
}

bool ServiceOutput::waitForEnd(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return outputEnded_; });
}

std::string ServiceOutput::lastLines() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::deque<std::string> shown = lines_;
    if (!partialLine_.empty()) {
        shown.push_back(partialLine_);
        if (shown.size() > lastLineCount_) shown.pop_front();
    }
    std::string text;
    for (const std::string& line : shown) text += (text.empty() ? "" : " | ") + line;
    return text;
}

}  // namespace tep
