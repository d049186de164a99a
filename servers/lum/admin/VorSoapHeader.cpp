/*
 * Copies the two security texts between the SOAP header records and this object's own strings.
 */
#include "VorSoapHeader.h"

#include "AdminSoap.h"

void VorSoapHeader::fromHeader(const struct SOAP_ENV__Header* header) {
    // Both pointers are tested because a request may come without a header, or with one that has
    // no security record.
    if (!header || !header->wsse__Security) return;
    userNameToken = header->wsse__Security->userNameToken;
    credential = header->wsse__Security->credential;
}

int VorSoapHeader::toHeader(struct soap* context, struct SOAP_ENV__Header** header) const {
    struct SOAP_ENV__Header* record = soap_new_SOAP_ENV__Header(context);
    record->wsse__Security = soap_new_wsse__security(context);
    record->wsse__Security->userNameToken = userNameToken;
    record->wsse__Security->credential = credential;
    *header = record;
    return 0;
}
