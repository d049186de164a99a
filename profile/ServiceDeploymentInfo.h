#ifndef PROFILE_SERVICEDEPLOYMENTINFO_H
#define PROFILE_SERVICEDEPLOYMENTINFO_H

#include <ace/SString.h>

// What the session manager keeps of one service of the profile.
struct ServiceDeploymentInfo {
    ACE_CString packageName;
    // The "default" attribute as written; the whole-document checks decide
    // the default service from it.
    ACE_CString defaultText;
    // A package is named, or a start command uses "${KELO_DEPLOY_DIR}".
    bool deploymentRequired = false;
    ACE_CString preExecCmd;
};

#endif
