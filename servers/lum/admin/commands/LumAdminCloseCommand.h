#ifndef SERVERS_LUM_LUMADMINCLOSECOMMAND_H
#define SERVERS_LUM_LUMADMINCLOSECOMMAND_H

#include "servers/lum/admin/commands/AdminAppControlCommand.h"

#include <cstdint>

// kelo:lumShutDown: locks every registered application, asks each running
// session manager to shut its application down, waits for their answers,
// releases every session manager, answers and ends the director (status 0;
// 1 when the release failed). A refused lock or a failed manager is a fault
// with everything unlocked and the director still serving. The request's
// consumer, filter and force change nothing. Writes no audit record.
class LumAdminCloseCommand : public AdminAppControlCommand {
public:
    LumAdminCloseCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& consumer,
                         const ACE_CString& filter, bool force);

    // Kind 1: a cluster administrator only.
    int32_t checkPermission() override;
    int32_t execute(const ACE_CString& clientId) override;
    int32_t callOrk(const ACE_CString& clientId) override;
    // Releases the session managers, unlocks, answers and ends the process.
    int32_t resp(const ACE_CString& clientId) override;
    int32_t getCmdFailedString(ACE_CString& text) override;

protected:
    // False for a stop that came from no administration connection: nothing
    // is answered and the director ends all the same.
    virtual bool answersCaller() const { return true; }

private:
    ACE_CString m_consumer;
    ACE_CString m_filter;
    int32_t m_force;
};

// The same stop asked by the stack's owner on this host (the stop signal,
// which only the director's own user or root can send): no request, no
// credential, no answer. A failure is logged and leaves the director serving.
class LumLocalCloseCommand : public LumAdminCloseCommand {
public:
    explicit LumLocalCloseCommand(const AdminManagers& managers);

    int32_t authenticate(ACE_CString& userName) override;
    int32_t checkPermission() override { return 0; }
    int32_t sendError(struct soap* context, IVorErrorInfo* error, bool deferred) override;

protected:
    bool answersCaller() const override { return false; }
};

#endif
