#ifndef SECURITY_TESTS_FAKEPLUGINFIXTURE_H
#define SECURITY_TESTS_FAKEPLUGINFIXTURE_H

#include "testing/ErrorExpectations.h"
#include "platform/guard/tests/FakePluginScript.h"
#include "testing/ScopedEnv.h"
#include "platform/guard/guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The wrappers with the scripted plug-in configured, nothing loaded yet and
// no last error at the start of each test.
class FakePluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        sec_finalize();
        fake_plugin::reset();
        delete vor::takeLastError();
    }
    void TearDown() override { sec_finalize(); }

    static bool called(const std::string& call) {
        const std::vector<std::string> calls = fake_plugin::calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    testing_util::ScopedEnv plugin_{"ANK_SEC_PLUGIN", "sec_fake_scripted"};
    testing_util::ScopedEnv configuration_{"ANK_SEC_CONF", nullptr};
};

#endif
