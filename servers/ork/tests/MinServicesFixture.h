#ifndef SERVERS_ORK_TESTS_MINSERVICESFIXTURE_H
#define SERVERS_ORK_TESTS_MINSERVICESFIXTURE_H

#include "testing/LogCollector.h"
#include "servers/ork/tests/MinServicesAccess.h"
#include "servers/ork/tests/SessionFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// A minimum-services policy without its thread, with a recording resource
// manager; the policy's log lines are collected.
class MinServicesFixture : public SessionFixture {
protected:
    struct End {
        void operator()(R_MinServices* policy) const { policy->destory(); }
    };

    void SetUp() override {
        SessionFixture::SetUp();
        policyArm = new policytest::PolicyARM(Ref<IApplicationProfile>(profile.get()));
        restart(policytest::Marks());
    }
    // A fresh policy with the marks, and the process-wide state afresh.
    void restart(const policytest::Marks& marks) {
        policy.reset(new R_MinServices());
        R_MinServicesTestAccess::configure(*policy, Ref<IARM>(policyArm.get()), marks);
        policyArm->requests.clear();
        policyArm->releases.clear();
        mark_ = log.lines().size();
    }
    Ref<policytest::PolicySession> session(uint32_t id, int32_t priority, int32_t pending, int32_t minServices) {
        Ref<policytest::PolicySession> made(new policytest::PolicySession(id, priority, pending));
        made->minServices = minServices;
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
    // The session holds the instance managers, bound to it as a pass leaves them.
    void holdAll(const Ref<policytest::PolicySession>& owner, const std::vector<Ref<policytest::PolicyTep>>& held) {
        for (const Ref<policytest::PolicyTep>& tep : held) {
            R_MinServicesTestAccess::bind(*policy, tep.get(), owner->getId());
            owner->hold(tep.get());
            tep->contextSession = owner.get();
        }
    }
    policytest::Ids freeIds() { return R_MinServicesTestAccess::freeIds(*policy); }
    policytest::Ids boundIds() { return R_MinServicesTestAccess::boundIds(*policy); }
    // Lines at the level holding the fragment since the last restart or mark.
    size_t countLines(const std::string& fragment, const std::string& level = "DEBUG") {
        const std::vector<testing_util::LogCollector::Line> lines = log.lines();
        return static_cast<size_t>(
            std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, lines.size())), lines.end(),
                          [&](const testing_util::LogCollector::Line& line) {
                              return line.level == level && line.message.find(fragment) != std::string::npos;
                          }));
    }
    void markLog() { mark_ = log.lines().size(); }

    Ref<policytest::PolicyARM> policyArm;
    testing_util::LogCollector log{"ork.policy.R_MinimumServices"};
    std::unique_ptr<R_MinServices, End> policy;

private:
    size_t mark_ = 0;
};

#endif
