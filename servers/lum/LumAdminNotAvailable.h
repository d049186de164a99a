#ifndef SERVERS_LUM_LUMADMINNOTAVAILABLE_H
#define SERVERS_LUM_LUMADMINNOTAVAILABLE_H

struct soap;

// The answer of an operation whose command is not built yet: a receiver
// fault "<element>: not available" put on the serving context, which the
// serve loop writes. SOAP_FAULT.
int lumAdminNotAvailable(struct soap* soap, const char* element);

#endif
