#ifndef SERVERS_ORK_ARM_TEPLEASES_H
#define SERVERS_ORK_ARM_TEPLEASES_H

#include "servers/ork/contracts/IVorTep.h"
#include "resource/IXrmRes.h"

#include <ace/SString.h>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// The resource manager's instance managers on leased slots: those started on
// a slot that have not registered yet and those registered, the recent
// failures the application query reports, the hosts a failed service start
// blocked, and the starts still under way on the start queue.
//
// An instance-manager id is in at most one of starting and registered. The
// two maps and the blocked hosts change under lock(), which is recursive: a
// caller may hold it across its own calls and the unit's.
class TepLeases {
public:
    struct Starting {
        // Set once the instance manager asked for its services: its
        // start-up time-out leaves it alone.
        int32_t registered = 0;
        Ref<IXrmRes> resource;
    };
    struct Registered {
        int32_t releaseOnReclaim = 0;
        Ref<IVorTep> tep;
    };
    // A host with what happened to it (a service's process id, or the state
    // of its instance manager).
    typedef std::pair<ACE_CString, ACE_CString> Failure;

    TepLeases() = default;
    TepLeases(const TepLeases&) = delete;
    TepLeases& operator=(const TepLeases&) = delete;

    std::recursive_mutex& lock() { return m_lock; }
    // Under lock().
    std::map<ACE_CString, Starting> starting;
    std::map<ACE_CString, Registered> registered;
    std::set<ACE_CString> blockedHosts;

    // Takes the id out of starting, else out of registered: whether it was in either.
    bool remove(const ACE_CString& tepId);
    bool removeStarting(const ACE_CString& tepId);
    bool removeRegistered(const ACE_CString& tepId);
    // Whether the id is among the starting ones.
    bool isStarting(const ACE_CString& tepId);

    // A registered instance manager has the service ready (any one, for an
    // unnamed service): a failed start elsewhere leaves the sessions waiting.
    bool anyReady(const ACE_CString& serviceName);
    // Notes the host of a failed start as blocked; then whether no instance
    // manager but the failed one is starting or registered and every host of
    // the application's group is blocked.
    bool blockLeavesNoHost(const ACE_CString& host, const ACE_CString& failedId,
                           const std::vector<ACE_CString>& groupHosts);

    // Keeps the last five distinct failures, oldest first.
    void recordFailure(const ACE_CString& host, const ACE_CString& what);
    std::list<Failure> failures();

    // A start handed to the start queue begins, and ends.
    void startBegun();
    void startEnded();
    // Until every start handed to the start queue has ended.
    void waitForStarts();

private:
    std::recursive_mutex m_lock;
    std::list<Failure> m_failures;
    std::mutex m_startLock;
    std::condition_variable m_startsEnded;
    uint32_t m_startsUnderWay = 0;
};

#endif
