#ifndef SERVERS_LUM_IADMINCOMMAND_H
#define SERVERS_LUM_IADMINCOMMAND_H

#include "Referable.h"
#include "VorErrorInfo.h"

#include <ace/SString.h>

#include <cstdint>

struct soap;

// One administration request's command, held by Ref<IAdminCommand>. The
// executor (LumAdminExec) calls readRequest, authenticate, checkPermission
// and execute on the worker that read the request; then callOrk under its
// lock, and hasPending to know whether session managers are still to answer.
// Their answers arrive through removePending and onOkResp / onFailResp. When
// nothing is pending a worker calls resp, or sendError when hasError, and
// audit. Results: 0 or more on success, negative with the error as the
// calling thread's last error.
class IAdminCommand : public Referable {
public:
    virtual ~IAdminCommand() = default;
    // The command's own checks and preparation.
    virtual int32_t execute(const ACE_CString& clientId) = 0;
    // Writes the answer on a context of its own over the request's connection.
    virtual int32_t resp(const ACE_CString& clientId) = 0;
    // Records the error (when given) and sends the fault: on the given
    // context, or on an answer context of its own when none; deferred puts
    // the fault on the context for the serve loop to write. Returns 0.
    virtual int32_t sendError(struct soap* context, IVorErrorInfo* error, bool deferred) = 0;
    virtual bool hasError() = 0;
    // Authenticates the request's security header; fills the user name.
    virtual int32_t authenticate(ACE_CString& userName) = 0;
    virtual int32_t checkPermission() = 0;
    // Drops the session manager's id from the waiting list; true when it was there.
    virtual bool removePending(const ACE_CString& orkId) = 0;
    // True while the command waits for a session manager.
    virtual bool hasPending() = 0;
    // Sends the command's requests to session managers, entering each one's
    // id as pending; reports its own failures, its result is not looked at.
    virtual int32_t callOrk(const ACE_CString& clientId) = 0;
    // A session manager's answer (count and record as it sent them).
    virtual int32_t onOkResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                             const void* result) = 0;
    // A session manager's failure; the error stays the caller's.
    virtual int32_t onFailResp(const ACE_CString& clientId, const ACE_CString& orkId, const IVorErrorInfo* error) = 0;
    virtual int32_t audit() = 0;
    // Takes what the command needs of the request's context (connection,
    // SOAP version, security header, schema version).
    virtual int32_t readRequest(struct soap* context) = 0;
};

#endif
