#ifndef SDK_BASE_UPDATESESSION_H
#define SDK_BASE_UPDATESESSION_H

#include "InterfaceSmartPtr.h"
#include "SessionAction.h"

namespace kelo {

// Sends a session's new common data (update), the block the session keeps
// under the update id; the manager's updateResult makes the session let the
// block go and completes the action, or fails it with the manager's error.
class UpdateSession : public SessionAction {
public:
    UpdateSession(BaseSession* session, uint32_t updateId);

    void execute() override;
    void updateResult(corvCDRMarshal::Owned<ACE_CString> contextID,
                      corvCDRMarshal::Owned<SessionUpdateResult> result) override;

protected:
    void postComplete() override;

private:
    InterfaceSmartPtr<BaseSession> session();

    InterfaceSmartPtr<BaseSession> session_;
    const uint32_t updateId_;
};

}  // namespace kelo

#endif
