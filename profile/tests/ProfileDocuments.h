#ifndef PROFILE_TESTS_PROFILEDOCUMENTS_H
#define PROFILE_TESTS_PROFILEDOCUMENTS_H

#include "profile/ApplicationProfile.h"
#include "testing/ErrorExpectations.h"
#include "profile/HistoryConfigFactory.h"
#include "common/xml/VorXmlUtil.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// A service that satisfies the whole-document checks.
const char* const ONE_SERVICE = "<Service name=\"S\"><osTypes/></Service>";

inline std::string profileXml(const std::string& body, const std::string& rootAttributes = "") {
    return "<Profile" + (rootAttributes.empty() ? "" : " " + rootAttributes) + ">" + body + "</Profile>";
}

// A message block holding the text and its terminating NUL.
struct TextBlock : ACE_Message_Block {
    explicit TextBlock(const std::string& text) : ACE_Message_Block(text.size() + 1) {
        copy(text.c_str(), text.size() + 1);
    }
};

// What a loading ended with: init's result and the thread's last error.
struct Loaded {
    int32_t result;
    RaisedError error;
};

inline Loaded loadInto(ApplicationProfile& profile, const std::string& text) {
    TextBlock block(text);
    int32_t result = profile.init(&block);
    return Loaded{result, lastError()};
}

// History settings that record what the profile hands them.
class RecordingHistoryConfig : public IHistoryConfig {
public:
    static inline RecordingHistoryConfig* lastMade = nullptr;
    static IHistoryConfig* make() { return lastMade = new RecordingHistoryConfig(); }

    const uint32_t* getRetryDelay() const override { return &retryDelay; }
    const uint32_t* getPollFrequency() const override { return &pollFrequency; }
    double getFileSwitchTime() const override { return 86400; }
    const uint64_t* getFileSwitchSize() const override { return &switchSize; }
    const ACE_CString& getPath() const override { return path; }
    const ACE_CString& getApplicationName() const override { return applicationName; }
    double getLastingPeriod() const override { return 0; }
    char getDelimiter() const override { return ','; }
    void setApplicationName(const ACE_CString& name) override { applicationName = name; }
    void parse(const xercesc::DOMNode* element) override {
        parsed.push_back(VorXmlUtil::getAttributeValue(element, "path").c_str());
    }
    void setFileSwitchTime(double) override {}
    void setFileSwitchSize(uint32_t) override {}
    void setAttribute(const ACE_CString& name, const ACE_CString& value) override {
        attributes.push_back(std::string(name.c_str()) + "=" + value.c_str());
    }

    std::vector<std::string> parsed;      // the path attribute of each DataHistory element
    std::vector<std::string> attributes;  // "name=value" of each setAttribute
    uint32_t retryDelay = 1;
    uint32_t pollFrequency = 10;
    uint64_t switchSize = 104857600;
    ACE_CString path;
    ACE_CString applicationName = "HistoryLogger";
};

// Profiles made while it lives get recording history settings.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        vor::setHistoryConfigMaker(&RecordingHistoryConfig::make);
        profile = new ApplicationProfile();
    }
    void TearDown() override { vor::setHistoryConfigMaker(nullptr); }

    // Loads the text into the fixture's profile and expects success.
    void load(const std::string& text) {
        Loaded loaded = loadInto(*profile, text);
        ASSERT_EQ(0, loaded.result) << std::hex << loaded.result << " for " << text;
    }
    RecordingHistoryConfig& history() { return *RecordingHistoryConfig::lastMade; }

    Ref<ApplicationProfile> profile;
};

#endif
