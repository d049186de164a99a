#ifndef PROFILE_IAPPLICATIONPROFILE_H
#define PROFILE_IAPPLICATIONPROFILE_H

#include "Referable.h"

#include <ace/SString.h>

class PagingConfiguration;

// The parsed application profile, shared read-only through Ref once loaded.
// Texts are references to the profile's own strings, valid while a Ref is held.
class IApplicationProfile : public virtual Referable {
public:
    virtual ~IApplicationProfile() = default;

    virtual const ACE_CString& getApplicationName() const = 0;
    virtual const ACE_CString& getApplicationProfileGuid() const = 0;
    // Copies the settings of the named paging or journaling store into the
    // caller's object; an unknown name throws 0x89007d25 with the name.
    virtual void getPagingConfiguration(const ACE_CString& storeName, PagingConfiguration& configuration) const = 0;
};

#endif
