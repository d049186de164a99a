// An administration request (HTTP header and SOAP envelope) as the
// director's administration port reads it before it runs the operation: the
// first byte picks the operation whose request element is read, the rest
// is what the connection sent.
#include "interfaces/adminsoap/AdminSoap.h"
#include "fuzz/FuzzSupport.h"

#include <sstream>
#include <string>

namespace {

template <class Request, class Get>
void readRequest(struct soap* soap, Get get, const char* tag) {
    Request request;
    if (soap_begin_serve(soap) == SOAP_OK && get(soap, &request, tag, nullptr)) {
        soap_body_end_in(soap);
        soap_envelope_end_in(soap);
        soap_end_recv(soap);
    }
}

#define KELO_ADMIN_REQUEST(name) \
    [](struct soap* soap) { readRequest<struct kelo__##name>(soap, soap_get_kelo__##name, "kelo:" #name); }

typedef void (*Reader)(struct soap*);
const Reader READERS[] = {
    KELO_ADMIN_REQUEST(lumAuthenticate),     KELO_ADMIN_REQUEST(lumRegisterApp),
    KELO_ADMIN_REQUEST(lumReregisterApp),    KELO_ADMIN_REQUEST(lumUnregisterApp),
    KELO_ADMIN_REQUEST(lumEnableApp),        KELO_ADMIN_REQUEST(lumDisableApp),
    KELO_ADMIN_REQUEST(lumViewApp),          KELO_ADMIN_REQUEST(lumQueryApp),
    KELO_ADMIN_REQUEST(lumUpdateApp),        KELO_ADMIN_REQUEST(lumViewSession),
    KELO_ADMIN_REQUEST(lumModSession),       KELO_ADMIN_REQUEST(lumTerminateSession),
    KELO_ADMIN_REQUEST(lumStopSession),      KELO_ADMIN_REQUEST(lumResumeSession),
    KELO_ADMIN_REQUEST(lumViewTask),         KELO_ADMIN_REQUEST(lumTerminateTask),
    KELO_ADMIN_REQUEST(lumShutDown),         KELO_ADMIN_REQUEST(lumSetLogLevel),
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::istringstream sent(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    struct soap* soap = soap_new();
    soap_set_namespaces(soap, adminsoap::namespaceTable());
    soap->is = &sent;
    READERS[data[0] % (sizeof READERS / sizeof READERS[0])](soap);
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return 0;
}
