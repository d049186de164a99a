#include "EndOfTasks.h"

#include <cstring>

namespace kelo {

namespace {
const char END_OF_TASKS_UNIT[] = "EndOfTasks";
}

EndOfTasks::EndOfTasks(tranzo::Proxy* proxy, IPhysicalConnection* connection)
    : SessionAction("EndOfTasks",
                    required(proxy, "proxy != KELO_NULL_PTR [EndOfTasks::EndOfTasks]", END_OF_TASKS_UNIT, __LINE__),
                    required(connection, "physicalConnection != KELO_NULL_PTR [EndOfTasks::EndOfTasks]", END_OF_TASKS_UNIT,
                             __LINE__),
                    "") {}

void EndOfTasks::execute() {
    setState(ACTION_EXECUTING);
    sent(IVorAPI2ORKSessionClient::signalEndOfInput());
}

void EndOfTasks::notify(tranzo::Call* call, int32_t error) {
    try {
        if (error == 0) completeWith(ACTION_SUCCEEDED, true);
        validateConnection();
        setLastCommError(error);
    } catch (...) {
        // Runs on a messaging thread.
    }
    delete call;
}

void EndOfTasks::answerNotExpected(const char* callback) {
    if (onlyTraced(callback)) return;
    if (std::strcmp(callback, "initFinished") == 0)
        failUnexpected(callback, true);
    else
        fatalError(KELO_E_CREATE_QUERY, NOT_EXPECTED_TEXT, END_OF_TASKS_UNIT, __LINE__);
}

}  // namespace kelo
