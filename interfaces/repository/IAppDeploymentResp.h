#ifndef INTERFACES_IAPPDEPLOYMENTRESP_H
#define INTERFACES_IAPPDEPLOYMENTRESP_H

// The repository service's answers to IAppDeployment. Every answer carries
// an error object, empty (code 0) on success; the typed sender refuses a
// missing error, text, data block, list or version (-1 and a VOR_ASSERT
// line), so the service always passes empty values on a failure.

#include "interfaces/repository/AppDplList.h"
#include "interfaces/repository/DplStatusList.h"
#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IAPPDEPLOYMENTRESP_METHODS(METHOD)                                                                   \
    METHOD(logonResp, (Asserted<ErrorPtr>, Asserted<TextPtr>, Asserted<TextPtr>),                            \
           "error, responseToken, responseUser")                                                             \
    METHOD(addPackageResp, (Asserted<ErrorPtr>), "error")                                                    \
    METHOD(removePackageResp, (Asserted<ErrorPtr>), "error")                                                 \
    METHOD(installPackageResp, (Asserted<ErrorPtr>), "error")                                                \
    METHOD(cancelPackageResp, (Asserted<ErrorPtr>), "error")                                                 \
    METHOD(uninstallPackageResp, (Asserted<ErrorPtr>), "error")                                              \
    METHOD(getPackageListResp, (Asserted<ErrorPtr>, Asserted<RecordPtr<AppDplList>>), "error, applicationList") \
    METHOD(getPackageResp,                                                                                   \
           (Asserted<ErrorPtr>, Asserted<TextPtr>, Asserted<TextPtr>, Asserted<DataBlock>,                   \
            Asserted<RecordPtr<AppDplList>>),                                                                \
           "error, packageName, packageFileName, moduleData, applicationList")                              \
    METHOD(setPackageStatusResp, (Asserted<ErrorPtr>), "error")                                              \
    METHOD(getPackageStatusResp, (Asserted<ErrorPtr>, Asserted<RecordPtr<DplStatusList>>), "error, list")    \
    METHOD(getBAXVersionResp, (Asserted<ErrorPtr>, Asserted<RecordPtr<VorVersion>>, Long),                   \
           "error, ankVersion, result")

CORV_REMOTE_INTERFACE(IAppDeploymentResp, IAPPDEPLOYMENTRESP_METHODS)

#endif
