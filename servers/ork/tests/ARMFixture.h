#ifndef SERVERS_ORK_TESTS_ARMFIXTURE_H
#define SERVERS_ORK_TESTS_ARMFIXTURE_H

// Application "app1" (consumer "/c1") with its journal and paging stores in
// a fresh folder, and an orchestration client that records what the
// resource manager asks of it.

#include "servers/ork/arm/ARM.h"
#include "servers/ork/tests/ARMTestAccess.h"
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "base/KeloI18n.h"
#include "profile/tests/ProfileDocuments.h"
#include "servers/ork/tests/RecordingResManager.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>

class ARMFixture : public ProfileTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
        // The resource manager registers with the process's boundary manager.
        boundary_test::processManager();
    }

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
        // The instance managers started here never connect: at the shutdown
        // they are waited for without a pause between the checks.
        ARMTestAccess::setCleanupPause(*arm, [] {});
        return arm;
    }

    const char* const LISTEN_URL = "tranzo:TCPIPv4||127.0.0.1:7000";
    std::string appName = "app1";
    testing_util::TempDir dir;
    orktest::RecordingResManager xrm;
};

#endif
