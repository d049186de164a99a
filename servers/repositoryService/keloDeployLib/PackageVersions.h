#ifndef KELODEPLOY_PACKAGEVERSIONS_H
#define KELODEPLOY_PACKAGEVERSIONS_H

#include "servers/repositoryService/keloDeployLib/kelodeploy.h"

#include <string>
#include <vector>

// The stored version of each package a session sees. The records of
// deploy_getPackageList have no version field (their layout is the C
// interface's); the deployment command shows the version beside them.
// Not exported from the shared library.
namespace kelodeploy {

struct PackageVersion {
    std::string consumerId;
    std::string packageName;
    std::string version;
};

// Null on success with the packages of the session's consumer ("/" the
// whole tree), removed ones left out; else the error record.
DeployErrorInfo* getPackageVersions(int session, int timeout, std::vector<PackageVersion>& versions);

}  // namespace kelodeploy

#endif
