// deploy_getPackageList, deploy_removePackage, deploy_linkPackageApplication
// and deploy_verifyPackage.
#include "servers/repositoryService/keloDeployLib/DeployError.h"
#include "servers/repositoryService/keloDeployLib/InstallModule.h"
#include "servers/repositoryService/keloDeployLib/PackageUpload.h"
#include "interfaces/repository/RepositoryAppList.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "servers/repositoryService/keloDeployLib/SessionList.h"
#include "common/logging/VorTraceDebugger.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"
#include "servers/repositoryService/keloDeployLib/kelodeploy.h"

#include <cstdlib>
#include <cstring>

namespace kelodeploy {

namespace {

using RepositoryServiceStub::RepositoryService;

// The module name a verification unpacks under.
const char* const VERIFY_MODULE = "app1.v0";

char* copyText(const ACE_CString& text) { return ::strdup(text.c_str()); }

DeployPackageInfo* packageRecord(const RepositoryAppList& list, int32_t i) {
    DeployPackageInfo* record = static_cast<DeployPackageInfo*>(std::calloc(1, sizeof(DeployPackageInfo)));
    if (!record) return nullptr;
    const int32_t count = list.getApplicationCount(i);
    record->applications = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    for (int32_t j = 0; record->applications && j < count; ++j)
        record->applications[j] = copyText(list.getApplication(i, j));
    record->packageName = copyText(list.getPackageName(i));
    record->moduleName = copyText(list.getModuleName(i));
    record->consumerId = copyText(list.getConsumerId(i));
    record->moduleSize = list.getSize(i);
    record->createTime = list.getCreateTime(i);
    return record;
}

// Appends the list's entries that are not removed; the array always ends
// with a null. False when the array could not be enlarged.
bool appendPackages(const RepositoryAppList& list, DeployPackageInfo**& out, size_t& used) {
    size_t wanted = 0;
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (!list.isRemoved(i)) ++wanted;
    DeployPackageInfo** grown =
        static_cast<DeployPackageInfo**>(std::realloc(out, (used + wanted + 1) * sizeof(DeployPackageInfo*)));
    if (!grown) return false;
    out = grown;
    debug("deploy_getPackageList()", "list copy start");
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (!list.isRemoved(i)) {
            out[used] = packageRecord(list, i);
            if (out[used]) ++used;
        }
    out[used] = nullptr;
    debug("deploy_getPackageList()", "list copy finished");
    return true;
}

DeployErrorInfo* getPackageList(int session, const char** consumerIds, int timeout, DeployPackageInfo*** list) {
    static const char* const scope = "deploy_getPackageList()";
    RepositoryService* client = SessionList::instance().getSession(session);
    if (!client) {
        debug(scope, "no client object in the current session");
        return makeError(NO_CLIENT);
    }
    DeployPackageInfo** out = nullptr;
    size_t used = 0;
    size_t next = 0;
    bool first = true;
    ACE_CString current;
    for (;;) {
        // An empty (or null) entry ends the array; an empty first entry lists
        // the connection's current consumer alone.
        if (current.length() == 0 && !first) break;
        if (consumerIds) {
            const char* id = consumerIds[next++];
            current = id ? id : "";
            if (current.length() == 0 && !first) break;
        }
        first = false;
        if (current.length() > 0) {
            // The repository checks the connection's earlier token against this consumer.
            ACE_CString answeredToken, answeredUser;
            if (IVorErrorInfo* refused = client->logon("", current, answeredToken, answeredUser, 0)) {
                delete refused;
                LOG4CXX_DEBUG(logger(), scope << ": Failed to get access to: " << current.c_str());
                continue;
            }
        }
        corvCDRMarshal::Owned<RepositoryAppList> packages;
        if (IVorErrorInfo* failed = client->getModuleList(packages, timeout)) {
            deploy_freePackageInfo(out);
            debug(scope, "get package list error");
            return getError(failed);
        }
        if (packages && !appendPackages(*packages, out, used)) {
            deploy_freePackageInfo(out);
            return makeError1(NO_BUFFER, "");
        }
    }
    if (!out) out = static_cast<DeployPackageInfo**>(std::calloc(1, sizeof(DeployPackageInfo*)));
    *list = out;
    return nullptr;
}

DeployErrorInfo* removePackage(int session, const char* packageName, int timeout) {
    static const char* const scope = "deploy_removePackage()";
    if (!packageName) {
        debug(scope, "Input parameter error");
        return makeError(NULL_ARGUMENT);
    }
    RepositoryService* client = SessionList::instance().getSession(session);
    if (!client) {
        debug(scope, "no client object in the current session");
        return makeError(NO_CLIENT);
    }
    if (IVorErrorInfo* failed = client->removeModule(packageName, timeout)) {
        debug(scope, "package remove error");
        return getError(failed);
    }
    debug(scope, "package removed successfully");
    return nullptr;
}

DeployErrorInfo* linkPackage(int session, const char* applicationName, const char* packageName, int link,
                             int timeout) {
    static const char* const scope = "deploy_linkPackageApplication()";
    if (!applicationName || !packageName) {
        debug(scope, "Input parameter error");
        return makeError(NULL_ARGUMENT);
    }
    RepositoryService* client = SessionList::instance().getSession(session);
    if (!client) {
        debug(scope, "no client object in the current session");
        return makeError(NO_CLIENT);
    }
    if (IVorErrorInfo* failed = client->linkModuleApplication(applicationName, packageName, link, timeout)) {
        debug(scope, "Link failed");
        return getError(failed);
    }
    debug(scope, "Linked");
    return nullptr;
}

DeployErrorInfo* verifyPackage(const char* packagePath) {
    static const char* const scope = "deploy_verifyPackage()";
    if (!packagePath) {
        debug(scope, "Input parameter error");
        return makeError(NULL_ARGUMENT);
    }
    // A single executable has nothing to unpack or describe.
    if (isFileExec(packagePath)) return nullptr;
    if (!deployutils::checkFileSuffix(packagePath)) {
        debug(scope, "Package file type error");
        return makeError(NOT_A_PACKAGE);
    }
    deployment::InstallModule module;
    ACE_CString moduleDirectory;
    const int32_t code = module.verifyModule(VERIFY_MODULE, packagePath, moduleDirectory);
    if (code == 0) return nullptr;
    debug(scope, "Package verification error");
    return getError2(code, packagePath);
}

// Runs one export's body in the frame every export shares.
template <class Body>
DeployErrorInfo* framed(long line, Body body) {
    DeployErrorInfo* made = nullptr;
    finishFrame(guarded(line,
                        [&] {
                            made = body();
                            return 0;
                        }),
                &made);
    return made;
}

}  // namespace

}  // namespace kelodeploy

extern "C" {

DeployErrorInfo* deploy_getPackageList(int session, const char** consumerIds, int timeout,
                                       DeployPackageInfo*** list) {
    using namespace kelodeploy;
    VorTraceDebugger trace(logger(), "deploy_getPackageList()");
    DeployPackageInfo** made = nullptr;
    DeployErrorInfo* error =
        framed(__LINE__, [&] { return getPackageList(session, consumerIds, timeout, &made); });
    if (error) {
        deploy_freePackageInfo(made);
        made = nullptr;
    }
    if (list)
        *list = made;
    else
        deploy_freePackageInfo(made);
    return error;
}

DeployErrorInfo* deploy_removePackage(int session, const char* packageName, int timeout) {
    using namespace kelodeploy;
    VorTraceDebugger trace(logger(), "deploy_removePackage()");
    return framed(__LINE__, [&] { return removePackage(session, packageName, timeout); });
}

DeployErrorInfo* deploy_linkPackageApplication(int session, const char* applicationName, const char* packageName,
                                               int link, int timeout) {
    using namespace kelodeploy;
    VorTraceDebugger trace(logger(), "deploy_linkPackageApplication()");
    return framed(__LINE__, [&] { return linkPackage(session, applicationName, packageName, link, timeout); });
}

DeployErrorInfo* deploy_verifyPackage(int, const char* packagePath) {
    using namespace kelodeploy;
    VorTraceDebugger trace(logger(), "deploy_verifyPackage()");
    return framed(__LINE__, [&] { return verifyPackage(packagePath); });
}

}  // extern "C"
