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

    // A missing proxy or physical connection fails with 0x86004E99.
    CloseConnection(tranzo::Proxy* proxy, IPhysicalConnection* connection);

    void execute() override;
    void closeReturn() override;

protected:
    // Every other answer of the connection's interface fails it with
    // 0x86004E72, naming the answer and the action.
    void answerNotExpected(const char* callback) override { failUnexpected(callback, true); }
};

}  // namespace kelo

#endif
