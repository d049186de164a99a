#include "LumAdminNotAvailable.h"

#include "AdminSoap.h"

#include <string>

int lumAdminNotAvailable(struct soap* soap, const char* element) {
    const std::string text = std::string(element) + ": not available";
    return soap_receiver_fault(soap, soap_strdup(soap, text.c_str()), nullptr);
}
