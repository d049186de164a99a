#ifndef SDK_BASE_UPDATESESSION_H
#define SDK_BASE_UPDATESESSION_H

#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/actions/SessionAction.h"

namespace kelo {

// Sends a session's new common data (IVorAPI2ORKSession::update): the block
// the session keeps under the update number, fetched again at every send,
// so a request sent again after resume carries the same block under the
// same context. Created while the session is suspended, or refused with
// message id 31023 (task resources short), it stays Suspended, its block
// kept, until resume. Any other answer removes the block from the session
// and gives the session back; a refusal fails the action with the manager's
// error.
class UpdateSession : public SessionAction {
public:
    UpdateSession(IActionSession* session, uint32_t updateNumber);

    void execute() override;
    void updateResult(corvCDRMarshal::Owned<ACE_CString> contextID,
                      corvCDRMarshal::Owned<SessionUpdateResult> result) override;
    void suspend() override;
    void resume() override;

    // Gives back the session's reference, once.
    void releaseSessionReference();
    bool getIsSuspended();
    void setIsSuspended(bool suspended);

protected:
    ~UpdateSession() override;
    void answerNotExpected(const char* callback) override;

private:
    InterfaceSmartPtr<IActionSession> session();
    // The answer settled the update: the session lets the block go.
    void forgetBlock();

    InterfaceSmartPtr<IActionSession> session_;
    const uint32_t updateNumber_;
    bool suspended_ = false;
};

}  // namespace kelo

#endif
