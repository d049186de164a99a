#include "SDK/base/actions/ConfirmTaskResults.h"

#include "SDK/base/core/ApiTraceScope.h"

#include <cstring>
#include <utility>

namespace kelo {

ConfirmTaskResults::ConfirmTaskResults(tranzo::Proxy* proxy, IPhysicalConnection* connection,
                                       std::vector<uint32_t> taskIds)
    : SessionAction("ConfirmTaskResults", proxy, connection, "") {
    taskIds_.swap(taskIds);
    LOG4CXX_DEBUG(actionLogger(), taskIds_.size() << " items to be confirmed");
}

void ConfirmTaskResults::execute() {
    ApiTraceScope trace("ConfirmTaskResults::execute", actionLogger(), this);
    setState(ACTION_EXECUTING);
    int result = 0;
    if (taskIds_.empty()) {
        completeWith(ACTION_SUCCEEDED, true);
    } else {
        result = IVorAPI2ORKSessionClient::confirmTaskResults(&taskIds_);
    }
    requestSent(result);
}

// Nothing answers the request: its send completes the action.
void ConfirmTaskResults::notify(tranzo::Call* call, int32_t error) {
    try {
        if (error == 0) completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
    }
    sendCompleted(error);
    delete call;
}

void ConfirmTaskResults::answerNotExpected(const char* callback) {
    failUnexpected(callback, std::strcmp(callback, "initFinished") == 0);
}

}  // namespace kelo
