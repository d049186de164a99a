#ifndef KELODEPLOY_DEPLOYLOCK_H
#define KELODEPLOY_DEPLOYLOCK_H

#include <ace/SString.h>

namespace deployment {

// The marker ".lock" in a module directory for the object's lifetime: a
// module directory that holds it is not finished (a crash left it half
// done). It excludes nobody.
class DeployLock {
public:
    explicit DeployLock(const ACE_CString& directory);
    ~DeployLock();
    DeployLock(const DeployLock&) = delete;
    DeployLock& operator=(const DeployLock&) = delete;

    static ACE_CString path(const ACE_CString& directory) { return directory + "/.lock"; }

private:
    ACE_CString directory_;
};

}  // namespace deployment

#endif
