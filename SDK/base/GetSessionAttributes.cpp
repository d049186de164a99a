#include "GetSessionAttributes.h"

#include "ObjectLock.h"

#include <cstring>

namespace kelo {

namespace {
const char UNIT[] = "GetSessionAttributes";
}

GetSessionAttributes::GetSessionAttributes(BaseSession* session) : SessionAction("GetSessionAttributes", session, CONTEXT) {}

void GetSessionAttributes::execute() {
    setState(ACTION_EXECUTING);
    sent(IVorAPI2ORKSessionClient::getAttributes());
}

void GetSessionAttributes::returnAttributes(AttributeList& attributes) {
    try {
        bool recoverable = false;
        for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
            if (attributes.names[i] == "recoverable") recoverable = attributes.values[i] == "true";
        {
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            recoverable_ = recoverable;
        }
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

bool GetSessionAttributes::getIsRecoverable() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return recoverable_;
}

}  // namespace kelo
