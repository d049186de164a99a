#ifndef SERVERS_ORK_IVORCORE2FRONTENDSESSION_H
#define SERVERS_ORK_IVORCORE2FRONTENDSESSION_H

#include "interfaces/client/OrkFrontEndTypes.h"
#include "base/Referable.h"
#include "base/VorErrorInfo.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

class ISSN;

// How a session object reaches the client working with it: the client
// front end's session implements it. Operations with an int result return 0
// when the message was handed to the messaging layer (for terminate: when
// the terminate was dealt with), otherwise a negative code with the error as
// the thread's last error.
class IVorCore2FrontEndSession : public virtual Referable {
public:
    ~IVorCore2FrontEndSession() override = default;

    // The session exists; reported to the client through its connection.
    virtual int32_t sessionCreated(const Ref<ISSN>& session, const AttributeList& attributes) = 0;
    virtual int32_t sessionSyncUpDone() = 0;
    virtual int32_t taskPersisted(const ACE_CString& contextId, uint32_t taskId) = 0;
    virtual int32_t returnTaskResult(const TaskOutput& output) = 0;
    virtual int32_t returnTaskResult(const std::vector<TaskOutput*>& outputs) = 0;
    // error may be null (an empty error is sent).
    virtual int32_t terminate(const ACE_CString& reason, const IVorErrorInfo* error) = 0;
    virtual int32_t taskAccepted(const ACE_CString& contextId, uint32_t taskId) = 0;
    // A submission the session took and then withdrew: the client's task was not kept.
    virtual int32_t taskRefused(const ACE_CString& contextId, const IVorErrorInfo& error) = 0;
    virtual int32_t sessionUpdateResult(const ACE_CString& contextId, const SessionUpdateResult& result) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

#endif
