// The administration dispatch, written to the service's own rules rather than
// taken from the generator: a deferred operation's connection is handed to
// its command (the loop neither reads it again nor closes it), and only
// authenticate, query and update requests keep a connection alive.
#include "servers/lum/admin/LumAdminDispatch.h"

namespace {

// Writes one answer element with the message around it, then closes the
// connection unless keep-alive holds on the context.
template <class Mark, class Write>
int sendAnswer(struct soap* soap, Mark&& mark, Write&& write) {
    soap_serializeheader(soap);
    mark();
    if (soap_begin_count(soap)) return soap->error;
    if (soap->mode & SOAP_IO_LENGTH) {
        if (soap_envelope_begin_out(soap) || soap_putheader(soap) || soap_body_begin_out(soap) || write() ||
            soap_body_end_out(soap) || soap_envelope_end_out(soap))
            return soap->error;
    }
    if (soap_end_count(soap) || soap_response(soap, SOAP_OK) || soap_envelope_begin_out(soap) ||
        soap_putheader(soap) || soap_body_begin_out(soap) || write() || soap_body_end_out(soap) ||
        soap_envelope_end_out(soap) || soap_end_send(soap))
        return soap->error;
    soap->mode = 0;
    return soap_closesock(soap);
}

template <class Response>
int sendRecord(struct soap* soap, const char* tag, const Response* response,
               void (*mark)(struct soap*, const Response*),
               int (*put)(struct soap*, const Response*, const char*, const char*)) {
    return sendAnswer(
        soap, [&] { mark(soap, response); }, [&] { return put(soap, response, tag, ""); });
}

int sendText(struct soap* soap, const char* tag, const char* container, const adminsoap::TextVectorResponse* response) {
    return sendAnswer(
        soap, [] {}, [&] { return adminsoap::putTextVectorResponse(soap, tag, container, *response); });
}

// Reads the request element into its record, finishes the message and
// calls the service function; its result becomes the context's error.
template <class Request, class Response, class Call>
int serveOperation(struct soap* soap, const char* tag, void (*defaults)(struct soap*, Request*),
                   Request* (*get)(struct soap*, Request*, const char*, const char*),
                   void (*responseDefaults)(struct soap*, Response*), Response& response, Call&& call) {
    Request request;
    responseDefaults(soap, &response);
    defaults(soap, &request);
    soap->encodingStyle = nullptr;
    if (!get(soap, &request, tag, nullptr)) return soap->error;
    if (soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap)) return soap->error;
    soap->error = call(request);
    return soap->error;
}

struct Operation {
    const char* element;
    int (*serve)(struct soap*);
    // Answered later by its command: the connection is handed over.
    bool deferred;
};

const Operation OPERATIONS[] = {
    {"kelo:lumAuthenticate", soap_serve_kelo__lumAuthenticate, false},
    {"kelo:lumRegisterApp", soap_serve_kelo__lumRegisterApp, true},
    {"kelo:lumReregisterApp", soap_serve_kelo__lumReregisterApp, true},
    {"kelo:lumUnregisterApp", soap_serve_kelo__lumUnregisterApp, true},
    {"kelo:lumEnableApp", soap_serve_kelo__lumEnableApp, true},
    {"kelo:lumDisableApp", soap_serve_kelo__lumDisableApp, true},
    {"kelo:lumViewApp", soap_serve_kelo__lumViewApp, true},
    {"kelo:lumViewSession", soap_serve_kelo__lumViewSession, true},
    {"kelo:lumModSession", soap_serve_kelo__lumModSession, true},
    {"kelo:lumTerminateSession", soap_serve_kelo__lumTerminateSession, true},
    {"kelo:lumStopSession", soap_serve_kelo__lumStopSession, true},
    {"kelo:lumResumeSession", soap_serve_kelo__lumResumeSession, true},
    {"kelo:lumViewTask", soap_serve_kelo__lumViewTask, true},
    {"kelo:lumShutDown", soap_serve_kelo__lumShutDown, true},
    {"kelo:lumTerminateTask", soap_serve_kelo__lumTerminateTask, true},
    {"kelo:lumSetLogLevel", soap_serve_kelo__lumSetLogLevel, true},
    {"kelo:lumQueryApp", soap_serve_kelo__lumQueryApp, false},
    {"kelo:lumUpdateApp", soap_serve_kelo__lumUpdateApp, false},
};

int dispatch(struct soap* soap, const Operation*& matched) {
    if (soap_peek_element(soap) == SOAP_EOF) return SOAP_EOF;
    for (const Operation& operation : OPERATIONS) {
        if (!soap_match_tag(soap, soap->tag, operation.element)) {
            matched = &operation;
            return operation.serve(soap);
        }
    }
    return soap->error = SOAP_NO_METHOD;
}

// A request whose body never got as far as a SOAP header, or ended before
// its envelope did, is the client's fault: 400 with a fault saying so. The
// runtime would otherwise answer some of them (a body that is not XML) with
// nothing at all and others with 500. A wrong envelope version and an HTTP
// method the port does not take keep their own answers.
void refuseUnreadableEnvelope(struct soap* soap, bool headerRead) {
    const int error = soap->error;
    if (headerRead ? error != SOAP_EOF
                   : error == SOAP_VERSIONMISMATCH || error == SOAP_GET_METHOD || error == SOAP_HTTP_METHOD ||
                         (error >= 100 && error < 600))
        return;
    soap->version = 1;  // the port answers as SOAP 1.1 when the request did not say
    soap_sender_fault(soap, "The request's body is not a SOAP message", nullptr);
    soap->error = 400;
}

}  // namespace

AdminServeOutcome serveAdminRequest(struct soap* soap, int32_t requestsLeft) {
    soap_begin(soap);
    // The runtime's HTTP reading turns keep-alive off for a client that closes.
    soap->keep_alive = (requestsLeft > 1 && (soap->imode & SOAP_IO_KEEPALIVE)) ? 1 : 0;
    const Operation* operation = nullptr;
    const bool headerRead = !soap_begin_recv(soap) && !soap_envelope_begin_in(soap) && !soap_recv_header(soap);
    // The header as received: a fault must not send it back.
    struct SOAP_ENV__Header* const received = headerRead ? soap->header : nullptr;
    const bool served = headerRead && !soap_body_begin_in(soap) && !dispatch(soap, operation);
    if (served && operation->deferred) return AdminServeOutcome::HANDED_OVER;
    if (!served) refuseUnreadableEnvelope(soap, headerRead);
    if (!served && soap->error < SOAP_STOP) {
        // The header as received would echo the client's token and credential;
        // a command that failed has put its own fault header in its place.
        if (!headerRead || soap->header == received) soap->header = nullptr;
        soap_send_fault(soap);
    }
    // After a fault the connection ends: what follows in it cannot be trusted.
    if (served && soap_valid_socket(soap->socket) && soap->keep_alive) return AdminServeOutcome::KEPT_OPEN;
    soap->keep_alive = 0;
    soap_closesock(soap);
    return AdminServeOutcome::CLOSED;
}

extern "C" SOAP_FMAC5 int SOAP_FMAC6 soap_serve(struct soap* soap) {
    // At most max_keep_alive requests on one connection.
    for (int32_t left = soap->max_keep_alive;; --left) {
        if (serveAdminRequest(soap, left) != AdminServeOutcome::KEPT_OPEN) return soap->error;
    }
}

extern "C" SOAP_FMAC5 int SOAP_FMAC6 soap_serve_request(struct soap* soap) {
    const Operation* operation = nullptr;
    return dispatch(soap, operation);
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumAuthenticate(struct soap* soap) {
    kelo__lumAuthenticateResponse response;
    const int result = serveOperation(soap, "kelo:lumAuthenticate", soap_default_kelo__lumAuthenticate,
                                      soap_get_kelo__lumAuthenticate, soap_default_kelo__lumAuthenticateResponse,
                                      response, [&](struct kelo__lumAuthenticate&) {
                                          return kelo__lumAuthenticate(soap, &response);
                                      });
    if (result != SOAP_OK) return result;
    return sendRecord(soap, "kelo:lumAuthenticateResponse", &response, soap_serialize_kelo__lumAuthenticateResponse,
                      soap_put_kelo__lumAuthenticateResponse);
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumRegisterApp(struct soap* soap) {
    kelo__lumRegisterAppResponse response;
    return serveOperation(soap, "kelo:lumRegisterApp", soap_default_kelo__lumRegisterApp,
                          soap_get_kelo__lumRegisterApp, soap_default_kelo__lumRegisterAppResponse, response,
                          [&](struct kelo__lumRegisterApp& r) {
                              return kelo__lumRegisterApp(soap, r.force, r.appProfile, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumReregisterApp(struct soap* soap) {
    kelo__lumReregisterAppResponse response;
    return serveOperation(soap, "kelo:lumReregisterApp", soap_default_kelo__lumReregisterApp,
                          soap_get_kelo__lumReregisterApp, soap_default_kelo__lumReregisterAppResponse, response,
                          [&](struct kelo__lumReregisterApp& r) {
                              return kelo__lumReregisterApp(soap, r.appNameList, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumUnregisterApp(struct soap* soap) {
    kelo__lumUnregisterAppResponse response;
    return serveOperation(soap, "kelo:lumUnregisterApp", soap_default_kelo__lumUnregisterApp,
                          soap_get_kelo__lumUnregisterApp, soap_default_kelo__lumUnregisterAppResponse, response,
                          [&](struct kelo__lumUnregisterApp& r) {
                              return kelo__lumUnregisterApp(soap, r.appName, r.saveHist, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumEnableApp(struct soap* soap) {
    kelo__lumEnableAppResponse response;
    return serveOperation(soap, "kelo:lumEnableApp", soap_default_kelo__lumEnableApp, soap_get_kelo__lumEnableApp,
                          soap_default_kelo__lumEnableAppResponse, response, [&](struct kelo__lumEnableApp& r) {
                              return kelo__lumEnableApp(soap, r.appName, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumDisableApp(struct soap* soap) {
    kelo__lumDisableAppResponse response;
    return serveOperation(soap, "kelo:lumDisableApp", soap_default_kelo__lumDisableApp, soap_get_kelo__lumDisableApp,
                          soap_default_kelo__lumDisableAppResponse, response, [&](struct kelo__lumDisableApp& r) {
                              return kelo__lumDisableApp(soap, r.appName, r.saveWorkload, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumViewApp(struct soap* soap) {
    kelo__lumViewAppResponse response;
    return serveOperation(soap, "kelo:lumViewApp", soap_default_kelo__lumViewApp, soap_get_kelo__lumViewApp,
                          soap_default_kelo__lumViewAppResponse, response, [&](struct kelo__lumViewApp& r) {
                              return kelo__lumViewApp(soap, r.appName, r.consumerId, r.filter, r.detail, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumViewSession(struct soap* soap) {
    kelo__lumViewSessionResponse response;
    return serveOperation(soap, "kelo:lumViewSession", soap_default_kelo__lumViewSession,
                          soap_get_kelo__lumViewSession, soap_default_kelo__lumViewSessionResponse, response,
                          [&](struct kelo__lumViewSession& r) {
                              return kelo__lumViewSession(soap, r.appName, r.sessionId, r.filter, r.maxCap, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumModSession(struct soap* soap) {
    kelo__lumModSessionResponse response;
    return serveOperation(soap, "kelo:lumModSession", soap_default_kelo__lumModSession, soap_get_kelo__lumModSession,
                          soap_default_kelo__lumModSessionResponse, response, [&](struct kelo__lumModSession& r) {
                              return kelo__lumModSession(soap, r.appName, r.sessionId, r.filter, r.modStr, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumTerminateSession(struct soap* soap) {
    kelo__lumTerminateSessionResponse response;
    return serveOperation(soap, "kelo:lumTerminateSession", soap_default_kelo__lumTerminateSession,
                          soap_get_kelo__lumTerminateSession, soap_default_kelo__lumTerminateSessionResponse, response,
                          [&](struct kelo__lumTerminateSession& r) {
                              return kelo__lumTerminateSession(soap, r.appName, r.sessionId, r.comment, r.filter,
                                                               &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumStopSession(struct soap* soap) {
    kelo__lumStopSessionResponse response;
    return serveOperation(soap, "kelo:lumStopSession", soap_default_kelo__lumStopSession,
                          soap_get_kelo__lumStopSession, soap_default_kelo__lumStopSessionResponse, response,
                          [&](struct kelo__lumStopSession& r) {
                              return kelo__lumStopSession(soap, r.appName, r.sessionId, r.comment, r.filter, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumResumeSession(struct soap* soap) {
    kelo__lumResumeSessionResponse response;
    return serveOperation(soap, "kelo:lumResumeSession", soap_default_kelo__lumResumeSession,
                          soap_get_kelo__lumResumeSession, soap_default_kelo__lumResumeSessionResponse, response,
                          [&](struct kelo__lumResumeSession& r) {
                              return kelo__lumResumeSession(soap, r.appName, r.sessionId, r.comment, r.filter,
                                                            &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumViewTask(struct soap* soap) {
    kelo__lumViewTaskResponse response;
    return serveOperation(soap, "kelo:lumViewTask", soap_default_kelo__lumViewTask, soap_get_kelo__lumViewTask,
                          soap_default_kelo__lumViewTaskResponse, response, [&](struct kelo__lumViewTask& r) {
                              return kelo__lumViewTask(soap, r.appName, r.sessionId, r.taskId, r.filter, r.maxCap,
                                                       &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumShutDown(struct soap* soap) {
    kelo__lumShutDownResponse response;
    return serveOperation(soap, "kelo:lumShutDown", soap_default_kelo__lumShutDown, soap_get_kelo__lumShutDown,
                          soap_default_kelo__lumShutDownResponse, response, [&](struct kelo__lumShutDown& r) {
                              return kelo__lumShutDown(soap, r.force, r.consumer, r.filter, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumTerminateTask(struct soap* soap) {
    kelo__lumTerminateTaskResponse response;
    return serveOperation(soap, "kelo:lumTerminateTask", soap_default_kelo__lumTerminateTask,
                          soap_get_kelo__lumTerminateTask, soap_default_kelo__lumTerminateTaskResponse, response,
                          [&](struct kelo__lumTerminateTask& r) {
                              return kelo__lumTerminateTask(soap, r.appName, r.sessionId, r.taskIdList, r.comment,
                                                            r.filter, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumSetLogLevel(struct soap* soap) {
    kelo__lumSetLogLevelResponse response;
    return serveOperation(soap, "kelo:lumSetLogLevel", soap_default_kelo__lumSetLogLevel,
                          soap_get_kelo__lumSetLogLevel, soap_default_kelo__lumSetLogLevelResponse, response,
                          [&](struct kelo__lumSetLogLevel& r) {
                              return kelo__lumSetLogLevel(soap, r.appName, r.loggerName, r.logLevel, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumQueryApp(struct soap* soap) {
    kelo__lumQueryAppResponse response;
    return serveOperation(soap, "kelo:lumQueryApp", soap_default_kelo__lumQueryApp, soap_get_kelo__lumQueryApp,
                          soap_default_kelo__lumQueryAppResponse, response, [&](struct kelo__lumQueryApp& r) {
                              return kelo__lumQueryApp(soap, r.appProfile, r.xmlQuery, &response);
                          });
}

SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__lumUpdateApp(struct soap* soap) {
    kelo__lumUpdateAppResponse response;
    return serveOperation(soap, "kelo:lumUpdateApp", soap_default_kelo__lumUpdateApp, soap_get_kelo__lumUpdateApp,
                          soap_default_kelo__lumUpdateAppResponse, response, [&](struct kelo__lumUpdateApp& r) {
                              return kelo__lumUpdateApp(soap, r.appProfile, r.xmlQuery, r.newValue, &response);
                          });
}

#define RECORD_SENDER(Op)                                                                                   \
    int soap_send_kelo__##Op##Response(struct soap* soap, const struct kelo__##Op##Response* response) {    \
        return sendRecord(soap, "kelo:" #Op "Response", response, soap_serialize_kelo__##Op##Response,      \
                          soap_put_kelo__##Op##Response);                                                   \
    }

RECORD_SENDER(lumRegisterApp)
RECORD_SENDER(lumReregisterApp)
RECORD_SENDER(lumUnregisterApp)
RECORD_SENDER(lumEnableApp)
RECORD_SENDER(lumDisableApp)
RECORD_SENDER(lumViewApp)
RECORD_SENDER(lumModSession)
RECORD_SENDER(lumTerminateSession)
RECORD_SENDER(lumStopSession)
RECORD_SENDER(lumResumeSession)
RECORD_SENDER(lumShutDown)
RECORD_SENDER(lumSetLogLevel)
RECORD_SENDER(lumQueryApp)
RECORD_SENDER(lumUpdateApp)

int soap_send_kelo__lumViewSessionResponse(struct soap* soap, const adminsoap::TextVectorResponse* response) {
    return sendText(soap, "kelo:lumViewSessionResponse", "sessionAttrVector", response);
}

int soap_send_kelo__lumViewTaskResponse(struct soap* soap, const adminsoap::TextVectorResponse* response) {
    return sendText(soap, "kelo:lumViewTaskResponse", "taskAttrVector", response);
}

int soap_send_kelo__lumTerminateTaskResponse(struct soap* soap, const adminsoap::TextVectorResponse* response) {
    return sendText(soap, "kelo:lumTerminateTaskResponse", "taskTerminateResultVector", response);
}
