#ifndef SERVERS_ORK_TESTS_ARMTEPFIXTURE_H
#define SERVERS_ORK_TESTS_ARMTEPFIXTURE_H

// A started resource manager of app1 with real sessions (the session
// fixture's profile) whose scheduling policy is a recording one, instance
// managers the test scripts, the orchestration client that records, and
// the manager's log collected at DEBUG with the doubles' calls in it.

#include "servers/ork/tests/ARMDoubles.h"
#include "servers/ork/tests/ARMSessionFixture.h"
#include "interfaces/director/AppOutput.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "profile/ApplicationProfile.h"
#include "testing/EventFile.h"
#include "testing/LogCollector.h"

#include <memory>
#include <string>
#include <vector>

class ARMTepFixture : public ARMSessionFixture {
protected:
    void SetUp() override {
        ARMSessionFixture::SetUp();
        ARMTestAccess::replacePolicy(*manager, &policy);
        // Instance managers left registered do not hold up the shutdown.
        ARMTestAccess::setCleanupPause(*manager, [] {});
        journal.clear();
    }
    // A fresh manager of app1 whose KELO section also holds the text (a TEP element, say).
    void restart(const std::string& keloExtra) {
        manager->applicationShutdown();
        vor::setLastError(nullptr);
        std::string stores;
        for (const char* name : {"PagingTasksInput", "PagingTasksOutput", "PagingCommonData", "JournalingSessions",
                                 "JournalingTasks", "JournalingSessionTagConfig"})
            stores += std::string("<") + name + " path=\"" + dir.path() + "/\"/>";
        profile = new ApplicationProfile();
        load(profileText("<KELO version=\"4.0\">" + stores + keloExtra + "</KELO>"));
        history().path = dir.path().c_str();
        manager = new ARM(Ref<IApplicationProfile>(profile.get()));
        manager->init();
        ARMTestAccess::replacePolicy(*manager, &policy);
        // Instance managers left registered do not hold up the shutdown.
        ARMTestAccess::setCleanupPause(*manager, [] {});
        journal.clear();
    }

    // An instance manager on the host, started for the application.
    Ref<armtest::ScriptedTep> starting(const char* id, const char* host = "h1") {
        Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep(id, host));
        ARMTestAccess::addStarting(*manager, Ref<IVorTep>(tep.get()));
        return tep;
    }
    // An instance manager that reported ready with the keep action.
    Ref<armtest::ScriptedTep> registered(const char* id, const char* host = "h1") {
        Ref<armtest::ScriptedTep> tep = starting(id, host);
        VorActionsInfo ready = armtest::decisionOf(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_REGISTER);
        manager->onReady(0, Ref<IVorTep>(tep.get()), "S", &ready);
        return tep;
    }
    Ref<armtest::RecordingSession> recordingSession(uint32_t id) {
        return Ref<armtest::RecordingSession>(new armtest::RecordingSession(id, journal));
    }
    // A running task of the session, held by the instance manager.
    static Ref<ITask> heldTask(const Ref<ISSN>& session, VorTaskId id, const Ref<armtest::ScriptedTep>& tep) {
        Ref<ITask> task = sessiontest::makeTask(session, id, TaskRunning);
        tep->tasks.push_back(task);
        return task;
    }
    // A pending task of the session, as the policy hands it out.
    static Ref<ITask> pendingTask(const Ref<ISSN>& session, VorTaskId id) { return sessiontest::makeTask(session, id); }

    // The doubles' calls and the manager's trace lines holding one of the fragments, in order.
    std::vector<std::string> trail(const std::vector<std::string>& fragments) {
        std::vector<std::string> found;
        for (const testing_util::LogCollector::Line& line : log->lines())
            for (const std::string& fragment : fragments)
                if (line.message.find(fragment) != std::string::npos) {
                    found.push_back(fragment);
                    break;
                }
        return found;
    }

    // Collects the manager's log afresh from here on (the previous collector
    // goes first, restoring the level it found).
    void collect(const log4cxx::LevelPtr& level = log4cxx::Level::getDebug()) {
        log.reset();
        log.reset(new testing_util::LogCollector("ork.orkcore.ARM", level));
    }

    armtest::Journal journal;
    armtest::RecordingPolicy policy{journal};
    std::unique_ptr<testing_util::LogCollector> log{
        new testing_util::LogCollector("ork.orkcore.ARM", log4cxx::Level::getDebug())};
};

#endif
