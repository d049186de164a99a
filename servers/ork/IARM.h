#ifndef SERVERS_ORK_IARM_H
#define SERVERS_ORK_IARM_H

#include "IApplicationProfile.h"
#include "Referable.h"

#include <ace/SString.h>

// The application resource manager of one application, as the rest of the
// session manager sees it.
class IARM : public virtual Referable {
public:
    virtual Ref<IApplicationProfile> getApplicationProfile() = 0;
    virtual const ACE_CString& getApplicationName() = 0;
};

#endif
