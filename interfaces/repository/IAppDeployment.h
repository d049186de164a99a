#ifndef INTERFACES_IAPPDEPLOYMENT_H
#define INTERFACES_IAPPDEPLOYMENT_H

// The requests of deployment clients to the repository service about
// application packages: log on, store, remove, list and fetch packages,
// install, cancel and uninstall them on hosts, report and query a host's
// state, exchange versions. Answered through IAppDeploymentResp
// (installPackageRecheck by installPackageResp). The texts arrive as owned
// pointers, so a servant sees which ones are missing.

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IAPPDEPLOYMENT_METHODS(METHOD)                                                                       \
    METHOD(logon, (TextPtr, TextPtr), "token, consumerId")                                                  \
    METHOD(addPackage, (TextPtr, TextPtr, TextPtr, DataBlock, Long),                                         \
           "packageName, packageType, fileName, packageData, chunkFlag")                                     \
    METHOD(removePackage, (TextPtr, TextPtr), "packageName, packageType")                                    \
    METHOD(installPackage, (TextPtr, TextPtr, TextPtr), "packageName, resourceGroupName, hostName")          \
    METHOD(cancelPackage, (TextPtr), "packageName")                                                          \
    METHOD(uninstallPackage, (TextPtr, TextPtr, TextPtr), "packageName, resourceGroupName, hostName")        \
    METHOD(getPackageList, (), "")                                                                           \
    METHOD(getPackage, (TextPtr, TextPtr, TextPtr), "packageName, packageType, extraText")                   \
    METHOD(setPackageStatus, (ErrorPtr, TextPtr, TextPtr, Long), "error, packageName, hostName, hostState")  \
    METHOD(getPackageStatus, (TextPtr, Long), "packageName, stateFilter")                                    \
    METHOD(installPackageRecheck, (TextPtr, TextPtr, TextPtr), "packageName, resourceGroupName, hostName")   \
    METHOD(getBAXVersion, (RecordPtr<VorVersion>, Long), "version, versionFlag")

CORV_REMOTE_INTERFACE(IAppDeployment, IAPPDEPLOYMENT_METHODS)

#endif
