#ifndef SERVERS_LUM_LUMADMINCLOSECOMMAND_H
#define SERVERS_LUM_LUMADMINCLOSECOMMAND_H

#include "AdminAppControlCommand.h"

#include <cstdint>

// kelo:lumShutDown: locks every registered application, asks each running
// session manager to shut its application down, waits for their answers,
// releases every session manager, answers and ends the director (status 0;
// 1 when the release failed). A refused lock or a failed manager is a fault
// with everything unlocked and the director still serving. The request's
// consumer, filter and force change nothing. Writes no audit record.
class LumAdminCloseCommand : public AdminAppControlCommand {
public:
    LumAdminCloseCommand(struct soap* context, const ACE_CString& consumer, const ACE_CString& filter, bool force);

    // Kind 1: a cluster administrator only.
    int32_t checkPermission() override;
    int32_t execute(const ACE_CString& clientId) override;
    int32_t callOrk(const ACE_CString& clientId) override;
    // Releases the session managers, unlocks, answers and ends the process.
    int32_t resp(const ACE_CString& clientId) override;
    int32_t getCmdFailedString(ACE_CString& text) override;

private:
    ACE_CString m_consumer;
    ACE_CString m_filter;
    int32_t m_force;
};

#endif
