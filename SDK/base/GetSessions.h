#ifndef SDK_BASE_GETSESSIONS_H
#define SDK_BASE_GETSESSIONS_H

#include "ConnectionAction.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

class BaseConnection;

// Asks the session manager which sessions it still knows: sends
// IVorAPI2ORKConnection::getSessions under the fixed context of the answers.
// Created while the connection is suspended it sends nothing and stays held
// (state 6). getSessionsResult keeps the ids and instance names and
// completes; getSessionsFailed fails it with the manager's error. Its wait
// has no time limit.
class GetSessions : public ConnectionAction {
public:
    GetSessions(BaseConnection* connection, IPhysicalConnection* physicalConnection);

    void execute() override;
    void getSessionsResult(corvCDRMarshal::Owned<SessionArray> sessionArray) override;
    void getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;

    // The manager's lists as they came: session ids and instance names.
    void getSessions(std::vector<uint32_t>& ids, std::vector<std::string>& names);

private:
    const bool heldBack_;
    std::vector<uint32_t> ids_;
    std::vector<std::string> names_;
};

}  // namespace kelo

#endif
