#ifndef SDK_BASE_INITCONNECTION_H
#define SDK_BASE_INITCONNECTION_H

#include "SDK/base/actions/ConnectionAction.h"

namespace kelo {

class ISessionConnection;

// Registers a connection with its session manager: sends
// IVorAPI2ORKConnection::init with the name of the connection's stub (the
// remote instance id the manager gave, unless another stub held that name),
// so that the manager's calls reach it; completes on initFinished. Its
// context is fixed: the answer carries none.
class InitConnection : public ConnectionAction {
public:
    static constexpr const char* CONTEXT = "a1cfc533-b795-4691-9553-4753f8d0dcb1";

    // The connection's proxy, physical connection and stub name are read
    // now; a missing connection, proxy or physical connection fails with
    // 0x86004E99.
    explicit InitConnection(ISessionConnection* connection);

    void execute() override;
    void initFinished() override;

protected:
    // Answers of the connection's interface that are not its own: some are
    // not supported yet (0x86004E38), the others fail with 0x86004E72.
    void answerNotExpected(const char* callback) override;

private:
    // The connection is present.
    InitConnection(ISessionConnection* connection, int);

    const std::string stubName_;
};

}  // namespace kelo

#endif
