#include "InitConnection.h"

namespace kelo {

InitConnection::InitConnection(tranzo::Proxy* proxy, IPhysicalConnection* connection, const std::string& stubName)
    : ConnectionAction("InitConnection", proxy, connection, CONTEXT), stubName_(stubName) {}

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

}  // namespace kelo
