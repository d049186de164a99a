#ifndef SDK_BASE_INITCONNECTION_H
#define SDK_BASE_INITCONNECTION_H

#include "ConnectionAction.h"

namespace kelo {

// Registers a connection with its session manager: sends
// IVorAPI2ORKConnection::init with the name of the connection's stub, so
// that the manager's calls reach it; completes on initFinished. Its context
// is fixed: the answer carries none.
class InitConnection : public ConnectionAction {
public:
    static constexpr const char* CONTEXT = "a1cfc533-b795-4691-9553-4753f8d0dcb1";

    InitConnection(tranzo::Proxy* proxy, IPhysicalConnection* connection, const std::string& stubName);

    void execute() override;
    void initFinished() override;

private:
    const std::string stubName_;
};

}  // namespace kelo

#endif
