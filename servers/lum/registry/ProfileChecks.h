#ifndef SERVERS_LUM_PROFILECHECKS_H
#define SERVERS_LUM_PROFILECHECKS_H

#include <ace/SString.h>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
XERCES_CPP_NAMESPACE_END

// The checks an application profile and its name pass before the registry
// takes them, and the schema the stored profiles are validated against. A
// check that fails raises (the thread's last error); none keeps state.
class ProfileChecks {
public:
    // The namespace of the application-profile schema.
    static const char* const PROFILE_NAMESPACE;

    // An empty path becomes the default schema's location when that file
    // exists: true; a path already set: true at once.
    static bool getDefaultAppProfileSchema(ACE_CString& schemaPath);
    // The store's "namespace location" pairs for the schema: ours, then the
    // no-namespace schema beside it when there is one.
    static ACE_CString schemaLocationOf(const ACE_CString& schema);

    // The model's checks, the orchestration checks and the format rules.
    static void checkAppProfile(const ACE_CString& profile);
    static void validateVersion(const ACE_CString& profile);
    static void checkFormatVersion(xercesc::DOMDocument* document);
    static void checkVersionNumEnv(xercesc::DOMDocument* document);
    // "all" in any case, any of \ / : * ? " < > | ', or surrounding white
    // space raises.
    static void checkAppNameReserved(const ACE_CString& name);
};

#endif
