#ifndef SERVERS_ORK_TESTS_ARMSESSIONFIXTURE_H
#define SERVERS_ORK_TESTS_ARMSESSIONFIXTURE_H

// A started resource manager of app1 (the session fixture's profile, its
// stores in a fresh folder) whose sessions are real: made from requests
// with a type, a tag and a user, or restored in a chosen state.

#include "servers/ork/arm/ARM.h"
#include "servers/ork/tests/ARMTestAccess.h"
#include "testing/ErrorExpectations.h"
#include "common/filter/IVorFilter.h"
#include "servers/ork/tests/RecordingResManager.h"
#include "servers/ork/tests/SessionFixture.h"
#include "testing/TempDir.h"

#include <memory>
#include <string>

struct FilterRelease {
    void operator()(IVorFilter* filter) const { filter->release(); }
};
typedef std::unique_ptr<IVorFilter, FilterRelease> FilterPtr;

class ARMSessionFixture : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        reloadWithStoresIn(dir.path());
        history().path = dir.path().c_str();
        manager = new ARM(Ref<IApplicationProfile>(profile.get()));
        manager->init();
    }
    void TearDown() override {
        manager->applicationShutdown();
        vor::setLastError(nullptr);
        SessionFixture::TearDown();
    }

    static SessionRequest* request(const std::string& type, const std::string& tag = "",
                                   const std::string& user = "") {
        SessionRequest* made = new SessionRequest();
        made->name = "s";
        made->type = type.c_str();
        if (!tag.empty()) {
            made->attributes.names.push_back(attributeNames::sessionTag);
            made->attributes.values.push_back(tag.c_str());
        }
        if (!user.empty()) {
            made->attributes.names.push_back(attributeNames::submissionUser);
            made->attributes.values.push_back(user.c_str());
        }
        return made;
    }
    // A client's session made through the manager.
    Ref<ISSN> open(const std::string& type = "Plain", const std::string& tag = "", const std::string& user = "") {
        Ref<ISSN> session;
        EXPECT_EQ(0, manager->createSession(request(type, tag, user), frontEnd.get(), session));
        return session;
    }
    // A filter as the administration compiles a request's WHERE part
    // (none: nothing compiled).
    static FilterPtr filter(const char* condition) {
        FilterPtr made(createFilter(1));
        if (condition) made->compile(condition);
        return made;
    }
    // The manager's session ids, in order.
    std::vector<uint32_t> ids() {
        std::vector<Ref<ISSN>> sessions;
        EXPECT_EQ(0, manager->getAllSession(sessions));
        std::vector<uint32_t> found;
        for (const Ref<ISSN>& session : sessions) found.push_back(session->getId());
        return found;
    }

    testing_util::TempDir dir;
    orktest::RecordingResManager xrm;
    Ref<ARM> manager;
};

#endif
