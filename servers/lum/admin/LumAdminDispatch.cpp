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

// The serve function of one operation: reads kelo:<Op> into its record and
// calls the operation's service function with the record's fields; the
// service function answers, or hands the connection to its command.
#define OPERATION_SERVER(Op, ...)                                                                       \
    SOAP_FMAC5 int SOAP_FMAC6 soap_serve_kelo__##Op(struct soap* soap) {                                \
        kelo__##Op##Response response;                                                                  \
        return serveOperation(soap, "kelo:" #Op, soap_default_kelo__##Op, soap_get_kelo__##Op,          \
                              soap_default_kelo__##Op##Response, response, [&](struct kelo__##Op& r) { \
                                  return kelo__##Op(soap, __VA_ARGS__, &response);                      \
                              });                                                                       \
    }

OPERATION_SERVER(lumRegisterApp, r.force, r.appProfile)
OPERATION_SERVER(lumReregisterApp, r.appNameList)
OPERATION_SERVER(lumUnregisterApp, r.appName, r.saveHist)
OPERATION_SERVER(lumEnableApp, r.appName)
OPERATION_SERVER(lumDisableApp, r.appName, r.saveWorkload)
OPERATION_SERVER(lumViewApp, r.appName, r.consumerId, r.filter, r.detail)
OPERATION_SERVER(lumViewSession, r.appName, r.sessionId, r.filter, r.maxCap)
OPERATION_SERVER(lumModSession, r.appName, r.sessionId, r.filter, r.modStr)
OPERATION_SERVER(lumTerminateSession, r.appName, r.sessionId, r.comment, r.filter)
OPERATION_SERVER(lumStopSession, r.appName, r.sessionId, r.comment, r.filter)
OPERATION_SERVER(lumResumeSession, r.appName, r.sessionId, r.comment, r.filter)
OPERATION_SERVER(lumViewTask, r.appName, r.sessionId, r.taskId, r.filter, r.maxCap)
OPERATION_SERVER(lumShutDown, r.force, r.consumer, r.filter)
OPERATION_SERVER(lumTerminateTask, r.appName, r.sessionId, r.taskIdList, r.comment, r.filter)
OPERATION_SERVER(lumSetLogLevel, r.appName, r.loggerName, r.logLevel)
OPERATION_SERVER(lumQueryApp, r.appProfile, r.xmlQuery)
OPERATION_SERVER(lumUpdateApp, r.appProfile, r.xmlQuery, r.newValue)
#undef OPERATION_SERVER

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
