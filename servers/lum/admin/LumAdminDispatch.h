#ifndef SERVERS_LUM_LUMADMINDISPATCH_H
#define SERVERS_LUM_LUMADMINDISPATCH_H

#include "AdminSoap.h"

// The administration dispatch: the serve loop (soap_serve, one
// serveAdminRequest after the other on a connection), the dispatcher
// (soap_serve_request) and one serve function per operation, declared by the
// generated soapStub.h; and one answer sender per operation but
// authenticate, declared here. A sender marks and writes the answer on the
// context and closes the connection unless keep-alive holds on it (only a
// serving context keeps it); 0, or the runtime's error when writing failed.
// Serves one request of a connection that may carry requestsLeft more:
// reads it, runs its operation and writes the answer or fault. The
// connection is then closed, handed over to the command that answers later,
// or kept open for the connection's next request (keep-alive).
enum class AdminServeOutcome { CLOSED, HANDED_OVER, KEPT_OPEN };
AdminServeOutcome serveAdminRequest(struct soap* soap, int32_t requestsLeft);

int soap_send_kelo__lumRegisterAppResponse(struct soap* soap, const struct kelo__lumRegisterAppResponse* response);
int soap_send_kelo__lumReregisterAppResponse(struct soap* soap, const struct kelo__lumReregisterAppResponse* response);
int soap_send_kelo__lumUnregisterAppResponse(struct soap* soap, const struct kelo__lumUnregisterAppResponse* response);
int soap_send_kelo__lumEnableAppResponse(struct soap* soap, const struct kelo__lumEnableAppResponse* response);
int soap_send_kelo__lumDisableAppResponse(struct soap* soap, const struct kelo__lumDisableAppResponse* response);
int soap_send_kelo__lumViewAppResponse(struct soap* soap, const struct kelo__lumViewAppResponse* response);
// The three queries whose vector the session manager rendered as item text.
int soap_send_kelo__lumViewSessionResponse(struct soap* soap, const adminsoap::TextVectorResponse* response);
int soap_send_kelo__lumViewTaskResponse(struct soap* soap, const adminsoap::TextVectorResponse* response);
int soap_send_kelo__lumTerminateTaskResponse(struct soap* soap, const adminsoap::TextVectorResponse* response);
int soap_send_kelo__lumModSessionResponse(struct soap* soap, const struct kelo__lumModSessionResponse* response);
int soap_send_kelo__lumTerminateSessionResponse(struct soap* soap,
                                                const struct kelo__lumTerminateSessionResponse* response);
int soap_send_kelo__lumStopSessionResponse(struct soap* soap, const struct kelo__lumStopSessionResponse* response);
int soap_send_kelo__lumResumeSessionResponse(struct soap* soap, const struct kelo__lumResumeSessionResponse* response);
int soap_send_kelo__lumShutDownResponse(struct soap* soap, const struct kelo__lumShutDownResponse* response);
int soap_send_kelo__lumSetLogLevelResponse(struct soap* soap, const struct kelo__lumSetLogLevelResponse* response);
int soap_send_kelo__lumQueryAppResponse(struct soap* soap, const struct kelo__lumQueryAppResponse* response);
int soap_send_kelo__lumUpdateAppResponse(struct soap* soap, const struct kelo__lumUpdateAppResponse* response);

#endif
