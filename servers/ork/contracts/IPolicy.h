#ifndef SERVERS_ORK_IPOLICY_H
#define SERVERS_ORK_IPOLICY_H

#include "servers/ork/contracts/IARM.h"
#include "servers/ork/contracts/ISSN.h"
#include "servers/ork/contracts/ITask.h"
#include "servers/ork/contracts/IVorTep.h"

#include <ace/SString.h>

#include <vector>

// The scheduling policy of one application: which session each instance
// manager serves, which task it runs next, and how many instance managers
// the application holds. Its application resource manager creates it with
// createPolicy, owns it and ends it with destory; the policy holds sessions
// and instance managers but owns neither. Calls may come from several
// threads at once. A null session or instance manager is a caller error:
// the policy raises 0x89007d18 or 0x890084d1.
class IPolicy {
public:
    virtual ~IPolicy() = default;

    // Keeps the manager and reads the scheduling values of its profile;
    // raises 0x89007d19 for a null manager.
    virtual void init(Ref<IARM> arm) = 0;
    // Stops the policy's work, drops everything it holds and deletes the policy.
    virtual void destory() = 0;
    // An instance manager that became ready.
    virtual void addResource(Ref<IVorTep> tep) = 0;
    // Forgets the instance manager; a session that held it is told, with the
    // two flags passed on unchanged. Whether the policy knew it.
    virtual bool removeResource(Ref<IVorTep> tep, bool& suspendPending, bool mode) = 0;
    // Instance managers a session gives back; each becomes free (after its
    // session context is removed, where the session uses one).
    virtual void returnResources(std::vector<Ref<IVorTep>> teps) = 0;
    // The session context on the instance manager is gone: it is free again.
    virtual void onContextRemoved(Ref<IVorTep> tep) = 0;
    virtual void addSession(Ref<ISSN> session) = 0;
    virtual void removeSession(Ref<ISSN> session) = 0;
    // The next task for the instance manager, taken from its session: true
    // with the task and its session set; false when there is nothing to run
    // on it now (the policy may have unbound it).
    virtual bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) = 0;
    // The session got more tasks.
    virtual void onMoreTask(const Ref<ISSN>& session) = 0;
};

// The policy the profile's name stands for, new and owned by the caller;
// null (and nothing logged) for a name no policy has. Names compare whole
// and with case.
IPolicy* createPolicy(const ACE_CString& name);

#endif
