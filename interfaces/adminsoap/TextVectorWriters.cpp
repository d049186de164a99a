/*
 * Wraps item text that is already XML in its response element; soap_send emits it raw, so the text
 * must be well formed. The first failing write ends the answer.
 */
#include "interfaces/adminsoap/AdminSoap.h"

int adminsoap::putTextVectorResponse(struct soap* soap, const char* responseTag, const char* containerTag,
                                     const TextVectorResponse& response) {
    if (soap_element_begin_out(soap, responseTag, 0, nullptr)) return soap->error;
    if (response.text) {
        if (soap_element_begin_out(soap, containerTag, 0, nullptr) || soap_send(soap, response.text) ||
            soap_element_end_out(soap, containerTag))
            return soap->error;
    }
    return soap_element_end_out(soap, responseTag);
}
