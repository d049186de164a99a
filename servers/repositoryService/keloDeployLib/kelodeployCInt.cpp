// The exports of the deployment library: initialisation, sessions and the
// free functions. Package upload is in PackageUpload.cpp; lists, removal,
// links and verification in PackageRequests.cpp.
#include "servers/repositoryService/keloDeployLib/kelodeploy.h"

#include "servers/repositoryService/keloDeployLib/DeployError.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "common/logging/Logging.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "servers/repositoryService/keloDeployLib/RepositoryLocator.h"
#include "servers/repositoryService/keloDeployLib/SessionList.h"
#include "common/logging/VorTraceDebugger.h"
#include "base/VorUtil.h"

#include <ace/Init_ACE.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

using namespace kelodeploy;
using RepositoryServiceStub::RepositoryService;

namespace {

std::atomic<int32_t> initCount{0};

// The logging set-up is done once per process: a second outermost
// deploy_init after a deploy_fini would add its file a second time.
void initLibraryLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The repository service's configuration when there is one; else a
        // file of this process's own, so that a client and the daemon on
        // one host never roll the same file.
        initLogging(ACE_CString(), "bax", ACE_CString("kelodeploy.") + vor::getPidString());
        // A command that logged nothing (the usual run) leaves no empty file per process.
        std::atexit(removeEmptyLogFiles);
    });
}

char* copyText(const ACE_CString& text) { return ::strdup(text.c_str()); }

}  // namespace

extern "C" {

int deploy_init(void) {
    VorTraceDebugger trace(logger(), "deploy_init()");
    if (++initCount != 1) return 0;
    const int32_t status = guarded(__LINE__, [] {
        const int32_t catalogue = KeloI18n::instance()->init(0, nullptr);
        if (catalogue < 0) return catalogue;
        initLibraryLogging();
        LOG4CXX_DEBUG(logger(), "Initializing libraries");
        ACE::init();
        tranzo::init(0, nullptr, nullptr, nullptr);
        return 0;
    });
    finishFrame(status, nullptr);
    return status < 0 ? status : 0;
}

void deploy_fini(void) {
    VorTraceDebugger trace(logger(), "deploy_fini()");
    if (--initCount != 0) return;
    finishFrame(guarded(__LINE__,
                        [] {
                            LOG4CXX_DEBUG(logger(), "Clean up libraries");
                            tranzo::fini();
                            ACE::fini();
                            return 0;
                        }),
                nullptr);
}

int deploy_open(const char* token, const char* consumerId, int connectTimeout, char** responseToken, char** userName,
                DeployErrorInfo** error) {
    static const char* const scope = "deploy_open()";
    VorTraceDebugger trace(logger(), scope);
    DeployErrorInfo* made = nullptr;
    int32_t session = 0;
    const int32_t status = guarded(__LINE__, [&] {
        if (!token || !consumerId) {
            debug(scope, "Input parameter error");
            made = makeError(NULL_ARGUMENT);
            return 0;
        }
        RepositoryService* client = new (std::nothrow) RepositoryService();
        const ACE_CString address = locateRepositoryService();
        if (!client || client->connect(address, true, connectTimeout) != 0) {
            LOG4CXX_ERROR(logger(), scope << ": BAX connection error " << address.c_str());
            made = makeError1(NO_CONNECTION, address);
            if (client) client->destroy();
            return 0;
        }
        ACE_CString answeredToken, answeredUser;
        if (IVorErrorInfo* refused = client->logon(token, consumerId, answeredToken, answeredUser, 0)) {
            debug(scope, "BAX logon error");
            made = getError(refused);
            client->destroy();
            return 0;
        }
        session = SessionList::instance().addSession(client);
        if (responseToken) *responseToken = copyText(answeredToken);
        if (userName) *userName = copyText(answeredUser);
        return 0;
    });
    finishFrame(status, &made);
    if (made) session = 0;
    if (error) {
        *error = made;
    } else {
        deploy_freeErrorInfo(made);
    }
    return session;
}

void deploy_close(int session) {
    VorTraceDebugger trace(logger(), "deploy_close()");
    finishFrame(guarded(__LINE__,
                        [&] {
                            SessionList::instance().removeSession(session);
                            return 0;
                        }),
                nullptr);
}

void deploy_freeChar(char* text) {
    VorTraceDebugger trace(logger(), "free_Char()");
    std::free(text);
}

void deploy_freeErrorInfo(DeployErrorInfo* error) {
    VorTraceDebugger trace(logger(), "deploy_freeErrorInfo()");
    if (!error) return;
    std::free(error->message);
    std::free(error);
}

void deploy_freePackageInfo(DeployPackageInfo** list) {
    VorTraceDebugger trace(logger(), "deploy_freePackageInfo()");
    if (!list) return;
    for (DeployPackageInfo** entry = list; *entry; ++entry) {
        free_appname((*entry)->applications);
        std::free((*entry)->packageName);
        std::free((*entry)->moduleName);
        std::free((*entry)->consumerId);
        std::free(*entry);
    }
    std::free(list);
}

}  // extern "C"
