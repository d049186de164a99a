#ifndef SERVERS_ORK_TESTS_POLICYFIXTURE_H
#define SERVERS_ORK_TESTS_POLICYFIXTURE_H

#include "testing/LogCollector.h"
#include "servers/ork/tests/PolicyDoubles.h"
#include "servers/ork/tests/SessionFixture.h"

#include <algorithm>
#include <string>
#include <vector>

// A proportional-share policy without its thread over the application of
// the session tests, with a recording resource manager; the policy's log
// lines are collected.
class PolicyFixture : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        policyArm = new policytest::PolicyARM(Ref<IApplicationProfile>(profile.get()));
        configure(policytest::Marks());
    }

    void configure(const policytest::Marks& marks) {
        R_ProportionTestAccess::configure(*policy, Ref<IARM>(policyArm.get()), marks);
    }

    Ref<policytest::PolicySession> session(uint32_t id, int32_t priority, int32_t pending) {
        Ref<policytest::PolicySession> made(new policytest::PolicySession(id, priority, pending));
        policy->addSession(made.get());
        return made;
    }
    // Instance managers "t1".."t<count>", added to the policy in that order.
    std::vector<Ref<policytest::PolicyTep>> teps(int count, float cpuFactor = 1.0f) {
        std::vector<Ref<policytest::PolicyTep>> made;
        for (int i = 1; i <= count; ++i) {
            made.emplace_back(new policytest::PolicyTep(("t" + std::to_string(i)).c_str(), cpuFactor));
            policy->addResource(made.back().get());
        }
        return made;
    }
    policytest::Ids freeIds() { return R_ProportionTestAccess::freeIds(*policy); }
    policytest::Ids boundIds() { return R_ProportionTestAccess::boundIds(*policy); }
    // DEBUG lines holding the fragment since the last mark.
    size_t countLines(const std::string& fragment) {
        const std::vector<testing_util::LogCollector::Line> lines = log.lines();
        return static_cast<size_t>(
            std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, lines.size())), lines.end(),
                          [&](const testing_util::LogCollector::Line& line) {
                              return line.level == "DEBUG" && line.message.find(fragment) != std::string::npos;
                          }));
    }
    // Later counts see only the lines from now on.
    void markLog() { mark_ = log.lines().size(); }

    Ref<policytest::PolicyARM> policyArm;
    policytest::PolicyHolder policy{new R_Proportion()};
    testing_util::LogCollector log{"ork.policy.R_Proportion"};

private:
    size_t mark_ = 0;
};

#endif
