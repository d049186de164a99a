#ifndef SERVERS_ORK_TESTS_SESSIONFIXTURE_H
#define SERVERS_ORK_TESTS_SESSIONFIXTURE_H

#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "base/KeloI18n.h"
#include "profile/tests/ProfileDocuments.h"
#include "servers/ork/tests/SessionDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An application "app1" (consumer "/c1", services S and S2) with the session
// types the session tests use, a recording resource manager and client side.
// "Batch" retries a task 3 times and keeps nothing after confirmation;
// "Once" never retries; "Kept" keeps confirmed results.
class SessionFixture : public ProfileTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    void SetUp() override {
        ProfileTest::SetUp();
        // A resource manager made here registers with the process's boundary manager.
        boundary_test::processManager();
        load(profileText());
        arm = new sessiontest::FakeARM(Ref<IApplicationProfile>(profile.get()));
        arm->calls = &frontEnd->calls;
    }

    // Loads app1 again with its journal and paging stores in the folder (a
    // resource manager that is started opens them).
    void reloadWithStoresIn(const std::string& folder) {
        std::string stores;
        for (const char* name : {"PagingTasksInput", "PagingTasksOutput", "PagingCommonData", "JournalingSessions",
                                 "JournalingTasks", "JournalingSessionTagConfig"})
            stores += std::string("<") + name + " path=\"" + folder + "/\"/>";
        profile = new ApplicationProfile();
        load(profileText("<KELO version=\"4.0\">" + stores + "</KELO>"));
        arm = new sessiontest::FakeARM(Ref<IApplicationProfile>(profile.get()));
        arm->calls = &frontEnd->calls;
    }

    // The profile of app1; the KELO section (stores, for instance) when given.
    static std::string profileText(const std::string& kelo = "") {
        return profileXml("<Consumer applicationName=\"app1\" consumerId=\"/c1\"/>" + kelo +
                        "<Service name=\"S\" default=\"true\"><osTypes/></Service>"
                        "<Service name=\"S2\"><osTypes/></Service>"
                        "<SessionTypes>"
                        "<Type name=\"Plain\" priority=\"3\" serviceName=\"S\" taskRetryLimit=\"4\""
                        " sessionRetryLimit=\"6\" abortSessionIfTaskFail=\"true\" persistTaskHistory=\"error\"/>"
                        "<Type name=\"Durable\" priority=\"3\" recoverable=\"true\"/>"
                        "<Type name=\"NoTaskHistory\" persistTaskHistory=\"NONE\"/>"
                        "<Type name=\"AllTaskHistory\" persistTaskHistory=\"All\"/>"
                        "<Type name=\"Batch\" serviceName=\"S\" taskRetryLimit=\"3\"/>"
                        "<Type name=\"Once\" serviceName=\"S\" taskRetryLimit=\"0\"/>"
                        "<Type name=\"Kept\" serviceName=\"S\" discardResultsOnDelivery=\"false\"/>"
                        "<Type name=\"Control\" serviceName=\"S\" taskCleanupPeriod=\"400\""
                        " suspendGracePeriod=\"70\" persistSessionHistory=\"error\"/>"
                        "<Type name=\"HistoryNone\" persistSessionHistory=\"NONE\"/>"
                        "<Type name=\"HistoryAll\" persistSessionHistory=\"All\"/>"
                        "<Type name=\"DurableAll\" recoverable=\"true\" persistSessionHistory=\"all\"/>"
                        "<Type name=\"T\" recoverable=\"true\"/>"
                        "<Type name=\"Stay\" abortSessionIfClientDisconnect=\"false\"/>"
                        "<Type name=\"Reclaim\" reclaimGracePeriod=\"2500\"/>"
                        "</SessionTypes>");
    }

    struct Request {
        std::string type = "Plain";
        std::vector<std::pair<std::string, std::string>> attributes;
        std::string commonData;
        int32_t pagingMode = 0;
        // Results pushed to the client as they arrive.
        bool sendAsap = true;
    };

    // A session made from a client's request, not yet initialised.
    Ref<SSN> create(const Request& what, uint32_t id = 1) {
        return make<SSN>(what, id);
    }
    Ref<SSN> create() { return create(Request()); }
    Ref<sessiontest::ScriptedSSN> createScripted(const Request& what, uint32_t id = 1) {
        return make<sessiontest::ScriptedSSN>(what, id);
    }

    template <class Session>
    Ref<Session> make(const Request& what, uint32_t id) {
        SessionRequest request;
        request.name = "s1";
        request.type = what.type.c_str();
        request.sendAsap = what.sendAsap;
        if (!what.commonData.empty()) {
            request.commonData.size(what.commonData.size());
            request.commonData.copy(what.commonData.data(), what.commonData.size());
        }
        for (const auto& attribute : what.attributes) {
            request.attributes.names.push_back(attribute.first.c_str());
            request.attributes.values.push_back(attribute.second.c_str());
        }
        return Ref<Session>(new Session(id, Ref<IARM>(arm.get()), Ref<IVorCore2FrontEndSession>(frontEnd.get()),
                                        what.pagingMode, request));
    }

    Ref<sessiontest::FakeARM> arm;
    Ref<sessiontest::RecordingFrontEnd> frontEnd{new sessiontest::RecordingFrontEnd()};
};

#endif
