#ifndef SERVERS_ORK_ARM_H
#define SERVERS_ORK_ARM_H

#include "IARM.h"

// The resource manager of one application. This form keeps the
// application's profile; leasing hosts and holding sessions come with the
// application resource manager itself.
class ARM : public IARM {
public:
    explicit ARM(Ref<IApplicationProfile> profile);

    Ref<IApplicationProfile> getApplicationProfile() override { return profile_; }
    const ACE_CString& getApplicationName() override { return profile_->getApplicationName(); }

private:
    Ref<IApplicationProfile> profile_;
};

#endif
