#ifndef SERVERS_LUM_ADMINAPPCONTROLCOMMAND_H
#define SERVERS_LUM_ADMINAPPCONTROLCOMMAND_H

#include "servers/lum/admin/commands/LumAdminCommand.h"

#include <map>
#include <vector>

// The base of the commands that change applications: the applications the
// command locked (key "<ork id>@<name>") and the process-wide registration
// lock, which belongs to the command rather than to a thread (taken on one
// worker, it may be given back on another). A fault gives every
// application lock back first.
class AdminAppControlCommand : public LumAdminCommand {
public:
    AdminAppControlCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName);
    ~AdminAppControlCommand() override;

    // releaseApplications, then the base's sendError.
    int32_t sendError(struct soap* context, IVorErrorInfo* error, bool deferred) override;

    // How long getRegLock waits for the registration lock, in seconds
    // (LUM_ADMIN_REGLOCK_WAIT; below 1: without a bound).
    static void setRegLockWait(int32_t seconds);
    static int32_t getRegLockWait();

protected:
    // Takes the registration lock unless the command holds it; false when
    // the wait ran out, so that a worker is never held for ever while the
    // holder waits for a worker to answer.
    bool getRegLock();
    // Gives the registration lock back when the command holds it. 0.
    int32_t releaseRegLock();
    // Unlocks every application of m_applications once and empties the map,
    // so a later call cannot release a lock another command took meanwhile.
    void releaseApplications();
    // Locks the application with the catalogue text of the reason and enters
    // it in m_applications; a refusal records 25002 with the refusal's text
    // (false).
    bool lockApplication(Ref<IApplication> application, int32_t reasonId);
    // Tells the session manager of each application (those with one) to
    // disable it, waiting for the answer of each that was sent; a failure is
    // logged on the command's logger and fails the request (failOrkCall).
    int32_t askOrksToDisable(const ACE_CString& clientId, const std::vector<Ref<IApplication>>& applications,
                             const log4cxx::LoggerPtr& log);

    std::map<ACE_CString, Ref<IApplication>> m_applications;
    bool m_regLockHeld = false;
};

#endif
