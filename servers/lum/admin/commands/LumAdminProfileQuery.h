#ifndef SERVERS_LUM_LUMADMINPROFILEQUERY_H
#define SERVERS_LUM_LUMADMINPROFILEQUERY_H

#include <ace/SString.h>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
XERCES_CPP_NAMESPACE_END

struct soap;
class IConfig;
struct xsd__base64Binary;

// kelo:lumQueryApp and kelo:lumUpdateApp: one value read out of, or set in,
// a profile the caller sends; no registry state, command, permission check
// or audit record. Both answer in the request's own context (SOAP 1.1):
// SOAP_OK once the answer went out, or SOAP_FAULT with the fault
// "<message id>:<text>" prepared for the serve loop.
namespace lumadmin {

// The profile is validated first: against the director's profile schema
// when one is installed, and against the schema the profile names
// (xsi:schemaLocation) when it names one; the registry (none: no profile
// schema) does the first. 25256 when the path leads to no value.
int queryProfile(struct soap* soap, IConfig* config, const struct xsd__base64Binary* profile, const char* path);
// Not validated; 25257 when the value cannot be set. The answer is the
// whole changed document.
int updateProfile(struct soap* soap, const struct xsd__base64Binary* profile, const char* path,
                  const char* newValue);

// The schema locations the profile's root element names ("namespace
// location" pairs); empty when it names none or there is no document.
ACE_CString namedSchemaLocation(const xercesc::DOMDocument* profile);

}  // namespace lumadmin

#endif
