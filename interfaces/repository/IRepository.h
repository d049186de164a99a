#ifndef INTERFACES_IREPOSITORY_H
#define INTERFACES_IREPOSITORY_H

// What a repository client asks the repository service: store a part of a
// package archive (partFlag 0 for the first part, 1 for the last), remove a
// package, list the packages, fetch one, link (linkFlag 1) or unlink (0) a
// package and an application, log on with a credential text, stop the
// service (no answer), exchange versions. The service answers on
// IRepositoryResp over the same channel.

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IREPOSITORY_METHODS(METHOD)                                                                        \
    METHOD(addModule, (Asserted<TextPtr>, Asserted<TextPtr>, Asserted<DataBlock>, Long),                   \
           "packageName, moduleFileName, moduleData, partFlag")                                            \
    METHOD(removeModule, (Asserted<TextPtr>), "packageName")                                               \
    METHOD(getModuleList, (), "")                                                                          \
    METHOD(getModule, (Asserted<TextPtr>, Asserted<TextPtr>, Asserted<TextPtr>),                           \
           "packageName, version, consumerId")                                                             \
    METHOD(linkModuleApplication, (Asserted<TextPtr>, Asserted<TextPtr>, Long),                            \
           "applicationName, packageName, linkFlag")                                                       \
    METHOD(logon, (Asserted<TextPtr>, Asserted<TextPtr>), "token, consumerId")                             \
    METHOD(shutdownBAX, (Asserted<TextPtr>), "anyToken")                                                   \
    METHOD(getBAXVersion, (Asserted<RecordPtr<VorVersion>>, Asserted<RecordPtr<VorVersion>>, Long),        \
           "keloVersion, ankVersion, versionFlag")

CORV_REMOTE_INTERFACE(IRepository, IREPOSITORY_METHODS)

#endif
