#include "SDK/base/actions/InitConnection.h"

#include "SDK/base/contracts/ISessionConnection.h"

#include <cstring>

namespace kelo {

namespace {
const char INIT_CONNECTION_UNIT[] = "InitConnection";
}

InitConnection::InitConnection(ISessionConnection* connection)
    : InitConnection(required(connection, "connection != KELO_NULL_PTR [InitConnection::InitConnection]", INIT_CONNECTION_UNIT,
                              __LINE__),
                     0) {}

InitConnection::InitConnection(ISessionConnection* connection, int)
    : ConnectionAction("InitConnection",
                       required(connection->getProxy(), "proxy != KELO_NULL_PTR [InitConnection::InitConnection]",
                                INIT_CONNECTION_UNIT, __LINE__),
                       required(connection->getPhysicalConnection(),
                                "physicalConnection != KELO_NULL_PTR [InitConnection::InitConnection]", INIT_CONNECTION_UNIT, __LINE__),
                       CONTEXT),
      stubName_(connection->getStubName()) {}

void InitConnection::execute() {
    setState(ACTION_EXECUTING);
    sent(IVorAPI2ORKConnectionClient::init(ACE_CString(stubName_.c_str())));
}

void InitConnection::initFinished() {
    try {
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void InitConnection::answerNotExpected(const char* callback) {
    if (std::strcmp(callback, "sessionAttached") == 0 || std::strcmp(callback, "attachSessionFailed") == 0)
        failUnexpected(callback, true);
    else
        failNotYetImplemented();
}

}  // namespace kelo
