#ifndef SDK_BASE_CLOSECONNECTION_H
#define SDK_BASE_CLOSECONNECTION_H

#include "ConnectionAction.h"

namespace kelo {

// Tells the session manager that a connection ends: sends
// IVorAPI2ORKConnection::close; completes on closeReturn. Its context is
// fixed: the answer carries none.
class CloseConnection : public ConnectionAction {
public:
    static constexpr const char* CONTEXT = "457be7f8-858c-4b78-8436-0edbc28e4445";

    CloseConnection(tranzo::Proxy* proxy, IPhysicalConnection* connection);

    void execute() override;
    void closeReturn() override;
};

}  // namespace kelo

#endif
