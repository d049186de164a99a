#ifndef SERVERS_TEP_DAEMON_TESTS_REPLAYTESTSUPPORT_H
#define SERVERS_TEP_DAEMON_TESTS_REPLAYTESTSUPPORT_H

#include "EventFile.h"
#include "ScopedEnv.h"
#include "ServiceProperty.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The replay recorder's tests: each test has its own KELO_HOME and event
// file, sends requests through the process's recorder registry as the
// service-process link does, and reads back the files it wrote.
namespace replay_test {

// One record of a replay log.
struct Record {
    uint32_t version = 0;
    int32_t event = 0;
    uint32_t opcode = 0;
    uint32_t bodysize = 0;
    bool checksumRight = false;
    std::string header;   // the 24 octets as written
    std::string message;  // the stored request
};

// The records of a log; a trailing part that is not a whole record fails the test.
std::vector<Record> readLog(const std::string& path);
// "01000000 ..." : the octets in hexadecimal, a blank after every four.
std::string hex(const std::string& octets);
// The request token as sent: a 20-octet instance-protocol header with
// version 1 and the op code the token begins with, and the token as body,
// padded with zero octets to bodySize when that is larger.
std::string requestOf(const std::string& token, size_t bodySize = 0);
// The op code a token begins with ("17b" -> 17).
uint16_t opCodeOf(const std::string& token);
// The tokens of the records, read back from their bodies.
std::vector<std::string> tokensOf(const std::vector<Record>& records);
// The regular files below the folder, sorted, with the folder's path in front.
std::vector<std::string> filesBelow(const std::string& folder, const std::string& suffix);
mode_t modeOf(const std::string& path);

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A property of the instance key with application, service, service
    // process id and debug setting ("none", "customized", "full").
    tep::ServiceProperty& property(const std::string& key, const std::string& application, const std::string& service,
                                   const std::string& pid, const std::string& setting);
    // Sends the request of the token for the property; the registry's answer.
    int32_t send(tep::ServiceProperty& property, const std::string& token, size_t bodySize = 0);
    // The replay logs written under KELO_HOME for the application and service.
    std::vector<std::string> logsOf(const std::string& application, const std::string& service) const;
    // Lets the clock pass a millisecond, so that the next log has a name of its own.
    static void nextMillisecond();

    testing_util::TempDir home;
    testing_util::ScopedEnv keloHome{"KELO_HOME", home.path().c_str()};
    std::unique_ptr<testing_util::EventFile> events;
    std::vector<std::unique_ptr<tep::ServiceProperty>> properties;
    mode_t previousMask = 0;
};

}  // namespace replay_test

#endif
