#ifndef INTERFACES_IREPOSITORYRESP_H
#define INTERFACES_IREPOSITORYRESP_H

// The repository service's answers, one per IRepository request but
// shutdownBAX. Each begins with the error: the sender passes an error
// object always, code 0 (it travels as the Long 0 and arrives as null) when
// the request succeeded.

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/repository/RepositoryAppList.h"
#include "interfaces/marshal/WireRecords.h"

#define IREPOSITORYRESP_METHODS(METHOD)                                                                      \
    METHOD(addModuleResp, (Asserted<ErrorPtr>, Asserted<TextPtr>), "error, version")                         \
    METHOD(removeModuleResp, (Asserted<ErrorPtr>), "error")                                                  \
    METHOD(getModuleListResp, (Asserted<ErrorPtr>, Asserted<RecordPtr<RepositoryAppList>>),                  \
           "error, applicationList")                                                                         \
    METHOD(getModuleResp,                                                                                    \
           (Asserted<ErrorPtr>, Asserted<TextPtr>, Asserted<TextPtr>, Asserted<DataBlock>,                   \
            Asserted<RecordPtr<RepositoryAppList>>),                                                         \
           "error, packageName, moduleFileName, moduleData, applicationList")                                \
    METHOD(linkModuleApplicationResp, (Asserted<ErrorPtr>), "error")                                         \
    METHOD(logonResp, (Asserted<ErrorPtr>, Asserted<TextPtr>, Asserted<TextPtr>),                            \
           "error, responseToken, responseUser")                                                             \
    METHOD(getBAXVersionResp, (Asserted<ErrorPtr>, Asserted<RecordPtr<VorVersion>>,                          \
                               Asserted<RecordPtr<VorVersion>>, Long),                                       \
           "error, keloVersion, ankVersion, versionFlag")

CORV_REMOTE_INTERFACE(IRepositoryResp, IREPOSITORYRESP_METHODS)

#endif
