#include "CloseConnection.h"

namespace kelo {

namespace {
const char CLOSE_CONNECTION_UNIT[] = "CloseConnection";
}

CloseConnection::CloseConnection(tranzo::Proxy* proxy, IPhysicalConnection* connection)
    : ConnectionAction("CloseConnection",
                       required(proxy, "proxy != KELO_NULL_PTR [CloseConnection::CloseConnection]", CLOSE_CONNECTION_UNIT, __LINE__),
                       required(connection, "physicalConnection != KELO_NULL_PTR [CloseConnection::CloseConnection]",
                                CLOSE_CONNECTION_UNIT, __LINE__),
                       CONTEXT) {}

void CloseConnection::execute() {
    setState(ACTION_EXECUTING);
    sent(IVorAPI2ORKConnectionClient::close());
}

void CloseConnection::closeReturn() {
    try {
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

}  // namespace kelo
