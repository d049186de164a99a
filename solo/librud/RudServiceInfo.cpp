#include "solo/librud/RudServiceInfo.h"

#include <mutex>

namespace {
std::string read(std::shared_mutex& lock, const std::string& value) {
    std::shared_lock<std::shared_mutex> guard(lock);
    return value;
}
}  // namespace

LumInfo* LumInfo::instance() {
    static LumInfo* info = new LumInfo();
    return info;
}

void LumInfo::fill(int32_t adminPort, int32_t clientPort, const std::string& hostName,
                   const std::string& commandLine) {
    std::unique_lock<std::shared_mutex> guard(lock_);
    if (filled_) return;
    adminPort_ = std::to_string(adminPort);
    clientPort_ = std::to_string(clientPort);
    hostName_ = hostName;
    commandLine_ = commandLine;
    filled_ = true;
}

std::string LumInfo::getAdminPort() { return read(lock_, adminPort_); }
std::string LumInfo::getClientPort() { return read(lock_, clientPort_); }
std::string LumInfo::getHostName() { return read(lock_, hostName_); }
std::string LumInfo::getCommandLine() { return read(lock_, commandLine_); }

BaxInfo* BaxInfo::instance() {
    static BaxInfo* info = new BaxInfo();
    return info;
}

void BaxInfo::fill(int32_t port, const std::string& hostName, const std::string& commandLine) {
    std::unique_lock<std::shared_mutex> guard(lock_);
    if (filled_) return;
    port_ = std::to_string(port);
    hostName_ = hostName;
    commandLine_ = commandLine;
    filled_ = true;
}

std::string BaxInfo::getPort() { return read(lock_, port_); }
std::string BaxInfo::getHostName() { return read(lock_, hostName_); }
std::string BaxInfo::getCommandLine() { return read(lock_, commandLine_); }
