#ifndef SERVERS_ORK_TESTS_ARMFIXTURE_H
#define SERVERS_ORK_TESTS_ARMFIXTURE_H

// Application "app1" (consumer "/c1") with its journal and paging stores in
// a fresh folder, and an orchestration client that records what the
// resource manager asks of it.

#include "ARM.h"
#include "KeloI18n.h"
#include "ProfileDocuments.h"
#include "RecordingResManager.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

// Reads and changes what the resource manager keeps to itself.
class ARMTestAccess {
public:
    static int32_t internalRefs(ARM& arm) { return arm.m_internalRefs.load(); }
    static int32_t refCount(ARM& arm) { return arm.refCount(); }
    static std::vector<std::string> starting(ARM& arm) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_resLock);
        std::vector<std::string> ids;
        for (const auto& entry : arm.m_unprovisionedTeps) ids.push_back(entry.first.c_str());
        return ids;
    }
    static std::string hostOf(ARM& arm, const std::string& tepId) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_resLock);
        auto found = arm.m_unprovisionedTeps.find(tepId.c_str());
        return found == arm.m_unprovisionedTeps.end() ? "" : found->second.resource->getName().c_str();
    }
};

class ARMFixture : public ProfileTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    // The profile of app1: consumer attributes added to the standard ones,
    // the TEP section and the session types.
    std::string appText(const std::string& consumer = "", const std::string& tep = "",
                        const std::string& types = "") {
        std::string stores;
        for (const char* name : {"PagingTasksInput", "PagingTasksOutput", "PagingCommonData", "JournalingSessions",
                                 "JournalingTasks", "JournalingSessionTagConfig"})
            stores += std::string("<") + name + " path=\"" + dir.path() + "/\"/>";
        return profileXml("<Consumer applicationName=\"" + appName + "\" consumerId=\"/c1\" resReq=\"select(mem)\""
                          " resourceGroupName=\"grp1\" resourceBalanceInterval=\"7\" orkRecoveryTime=\"9\""
                          " ioRetryDelay=\"1\" " + consumer + "/>"
                          "<KELO version=\"4.0\">" + stores + tep + "</KELO>"
                          "<Service name=\"S\" default=\"true\"><osTypes/></Service>"
                          "<SessionTypes><Type name=\"Durable\" recoverable=\"true\"/><Type name=\"Plain\"/>" +
                          types + "</SessionTypes>");
    }
    void loadApp(const std::string& consumer = "", const std::string& tep = "", const std::string& types = "") {
        load(appText(consumer, tep, types));
        history().path = dir.path().c_str();
    }
    Ref<IApplicationProfile> appProfile() { return Ref<IApplicationProfile>(profile.get()); }
    // A started resource manager of the loaded profile.
    Ref<ARM> started() {
        Ref<ARM> arm(new ARM(appProfile(), LISTEN_URL));
        arm->init();
        return arm;
    }

    const char* const LISTEN_URL = "tranzo:TCPIPv4||127.0.0.1:7000";
    std::string appName = "app1";
    testing_util::TempDir dir;
    orktest::RecordingResManager xrm;
};

#endif
