#include "servers/tep/daemon/replay/tests/ReplayTestSupport.h"

#include "base/KeloI18n.h"
#include "interfaces/instance/SERLRecordHeader.h"
#include "servers/tep/daemon/replay/SerlMultiManager.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "interfaces/instance/SiCdrHeader.h"
#include "interfaces/instance/SiRequests.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace replay_test {

namespace {
const size_t HEADER_SIZE = SERLRecordHeader::SIZE;
}

std::vector<Record> readLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Record> records;
    size_t at = 0;
    while (at < content.size()) {
        EXPECT_GE(content.size() - at, HEADER_SIZE) << "a cut record header in " << path;
        if (content.size() - at < HEADER_SIZE) break;
        ACE_Message_Block block(content.data() + at, HEADER_SIZE);
        block.wr_ptr(HEADER_SIZE);
        SERLRecordHeader header;
        Record record;
        record.checksumRight = header.fromCdr(&block);
        record.version = header.getVersion();
        record.event = header.getEvent();
        record.opcode = header.getOpcode();
        record.bodysize = header.getBodysize();
        record.header = content.substr(at, HEADER_SIZE);
        at += HEADER_SIZE;
        EXPECT_GE(content.size() - at, record.bodysize) << "a cut record in " << path;
        record.message = content.substr(at, record.bodysize);
        at += record.message.size();
        records.push_back(record);
    }
    return records;
}

std::string hex(const std::string& octets) {
    std::string text;
    char two[3];
    for (size_t i = 0; i < octets.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(octets[i]));
        text += two;
    }
    return text;
}

uint16_t opCodeOf(const std::string& token) { return static_cast<uint16_t>(std::stoi(token)); }

std::string requestOf(const std::string& token, size_t bodySize) {
    std::string body = token;
    if (body.size() < bodySize) body.resize(bodySize, '\0');
    si::CdrHeader header(1, opCodeOf(token));
    header.setLength(static_cast<uint32_t>(body.size()));
    std::string message(si::CdrHeader::size(), '\0');
    header.write(&message[0]);
    return message + body;
}

std::vector<std::string> tokensOf(const std::vector<Record>& records) {
    std::vector<std::string> tokens;
    for (const Record& record : records) {
        const std::string body = record.message.substr(std::min(record.message.size(), si::CdrHeader::size()));
        tokens.push_back(body.substr(0, body.find('\0')));
    }
    return tokens;
}

std::vector<std::string> filesBelow(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> files;
    std::error_code failed;
    if (!std::filesystem::exists(folder, failed)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, failed)) {
        const std::string path = entry.path().string();
        if (entry.is_regular_file() && path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

mode_t modeOf(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

void ReplayTest::SetUp() {
    ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    tep::TepEnvironment::instance().forgetEnvironment();
    events.reset(new testing_util::EventFile("tep"));
    ASSERT_TRUE(events->ok);
    previousMask = ::umask(022);
}

void ReplayTest::TearDown() {
    tep::SerlMultiManager::instance()->removeAllSerlManagers();
    properties.clear();
    events.reset();
    ::umask(previousMask);
    tep::TepEnvironment::instance().forgetEnvironment();
}

tep::ServiceProperty& ReplayTest::property(const std::string& key, const std::string& application,
                                           const std::string& service, const std::string& pid,
                                           const std::string& setting) {
    properties.emplace_back(new tep::ServiceProperty(key.c_str(), 1));
    tep::ServiceProperty& made = *properties.back();
    made.init(application.c_str(), "1", "", "LINUX");
    made.setServiceName(service.c_str());
    made.setSiProcessId(pid.c_str());
    made.setDebugSetting(setting.c_str());
    return made;
}

int32_t ReplayTest::send(tep::ServiceProperty& property, const std::string& token, size_t bodySize) {
    const std::string request = requestOf(token, bodySize);
    ACE_Message_Block* sent = new ACE_Message_Block(request.size());
    sent->copy(request.data(), request.size());
    si::BasicServiceRequest unused;
    const int32_t result = tep::SerlMultiManager::instance()->setNextEvent(sent, unused, si::CdrHeader(1, opCodeOf(token)),
                                                                          property);
    sent->release();
    return result;
}

std::vector<std::string> ReplayTest::logsOf(const std::string& application, const std::string& service) const {
    return filesBelow(home.path() + "/work/serl/" + application + "/" + service, ".serl");
}

void ReplayTest::nextMillisecond() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::time_point_cast<std::chrono::milliseconds>(now);
    std::this_thread::sleep_until(ms + std::chrono::milliseconds(1));
}

}  // namespace replay_test
