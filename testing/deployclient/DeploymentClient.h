#ifndef TESTING_DEPLOYCLIENT_DEPLOYMENTCLIENT_H
#define TESTING_DEPLOYCLIENT_DEPLOYMENTCLIENT_H

#include "interfaces/repository/AppDeploymentClient.h"

// The repository service's tests name the deployment client of interfaces/ so.
namespace testing_util {

typedef AppDeploymentStub::AppDeploymentClient DeploymentClient;

}  // namespace testing_util

#endif
