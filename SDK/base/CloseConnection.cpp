#include "CloseConnection.h"

namespace kelo {

CloseConnection::CloseConnection(tranzo::Proxy* proxy, IPhysicalConnection* connection)
    : ConnectionAction("CloseConnection", proxy, connection, CONTEXT) {}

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
