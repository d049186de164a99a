#ifndef SDK_BASE_GETSESSIONS_H
#define SDK_BASE_GETSESSIONS_H

#include "SDK/base/actions/ConnectionAction.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

class ISessionConnection;

// Asks the session manager which of the connection's sessions it still
// holds: sends IVorAPI2ORKConnection::getSessions under the fixed context of
// the answers (they carry none, so at most one can usefully be outstanding).
// Created while the connection is suspended, or refused with message id
// 31012 (system resources short), it sends nothing more and stays Suspended
// until resume sends again. getSessionsResult keeps the list and completes;
// any other refusal fails it with the manager's error.
class GetSessions : public ConnectionAction {
public:
    GetSessions(ISessionConnection* connection, IPhysicalConnection* physicalConnection);

    void execute() override;
    void getSessionsResult(corvCDRMarshal::Owned<SessionArray> sessionArray) override;
    void getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void suspend() override;
    void resume() override;

    // The held list, or null before the answer; it stays the action's, so
    // the caller reads it while it holds a reference to the action.
    const SessionArray* getSessions();
    // The held list as copies (empty before the answer).
    void getSessions(std::vector<uint32_t>& ids, std::vector<std::string>& names);
    bool getIsSuspended();
    void setIsSuspended(bool suspended);

protected:
    void answerNotExpected(const char* callback) override;

private:
    bool suspended_ = false;
    corvCDRMarshal::Owned<SessionArray> sessions_;
};

}  // namespace kelo

#endif
