#include "SDK/base/actions/GetSessionAttributes.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/ObjectLock.h"

namespace kelo {

namespace {
const char GET_SESSION_ATTRIBUTES_UNIT[] = "GetSessionAttributes";
}

GetSessionAttributes::GetSessionAttributes(IActionSession* session)
    : SessionAction("GetSessionAttributes", session, CONTEXT) {
    reportAssertion(session != nullptr, "session != KELO_NULL_PTR [GetSessionAttributes]", GET_SESSION_ATTRIBUTES_UNIT, __LINE__);
}

void GetSessionAttributes::execute() {
    ApiTraceScope trace("GetSessionAttributes::execute", actionLogger(), this);
    setState(ACTION_EXECUTING);
    sent(IVorAPI2ORKSessionClient::getAttributes());
}

void GetSessionAttributes::returnAttributes(AttributeList& attributes) {
    ApiTraceScope trace("GetSessionAttributes::returnAttributes", actionLogger(), this);
    try {
        digestAttributes(attributes);
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void GetSessionAttributes::digestAttributes(const AttributeList& attributes) {
    ApiTraceScope trace("GetSessionAttributes::digestAttributes", actionLogger(), this);
    ObjectLock lock(objectLock(), GET_SESSION_ATTRIBUTES_UNIT, __LINE__);
    reportAssertion(attributes.names.size() == attributes.values.size(),
                    "names.length == values.length [GetSessionAttributes::digestAttributes]", GET_SESSION_ATTRIBUTES_UNIT, __LINE__);
    for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
        if (attributes.names[i] == "recoverable") recoverable_ = attributes.values[i] == "true";
}

bool GetSessionAttributes::getIsSessionRecoverable() {
    ObjectLock lock(objectLock(), GET_SESSION_ATTRIBUTES_UNIT, __LINE__);
    return recoverable_;
}

// Every answer but returnAttributes fails it, none naming itself.
void GetSessionAttributes::answerNotExpected(const char* callback) { failUnexpected(callback, false); }

}  // namespace kelo
