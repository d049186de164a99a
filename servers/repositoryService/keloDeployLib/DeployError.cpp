#include "servers/repositoryService/keloDeployLib/DeployError.h"

#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "common/logging/VorTraceDebugger.h"
#include "base/VorLogger.h"

#include <log4cxx/level.h>

#include <cstdlib>
#include <cstring>

namespace kelodeploy {

namespace {

DeployErrorInfo* record(int32_t code, const vor::ArgList& arguments) {
    DeployErrorInfo* made = static_cast<DeployErrorInfo*>(std::malloc(sizeof(DeployErrorInfo)));
    if (!made) return nullptr;
    const ACE_CString text = vor::formatMessageArgs(code & 0xffffff, arguments);
    made->code = code;
    made->message = ::strdup(text.c_str());
    if (!made->message) {
        std::free(made);
        return nullptr;
    }
    return made;
}

}  // namespace

VOR_LOGGER(logger, "keloDeployLib.CInterface")

void debug(const char* scope, const char* text) { LOG4CXX_DEBUG(logger(), scope << ": " << text); }

DeployErrorInfo* makeError(int32_t code) {
    VorTraceDebugger trace(logger(), "makeError()");
    return code < 0 ? record(code, vor::ArgList()) : nullptr;
}

DeployErrorInfo* makeError1(int32_t code, const ACE_CString& first) {
    VorTraceDebugger trace(logger(), "makeError1()");
    return code < 0 ? record(code, vor::ArgList{first}) : nullptr;
}

DeployErrorInfo* makeError2(int32_t code, const ACE_CString& first, const ACE_CString& second) {
    VorTraceDebugger trace(logger(), "makeError2()");
    return code < 0 ? record(code, vor::ArgList{first, second}) : nullptr;
}

DeployErrorInfo* getError(IVorErrorInfo* error) {
    VorTraceDebugger trace(logger(), "getError()");
    if (!error) return nullptr;
    DeployErrorInfo* made = record(error->getCode(), error->getArguments());
    delete error;
    return made;
}

DeployErrorInfo* getError2(int32_t code, const ACE_CString& first) {
    VorTraceDebugger trace(logger(), "getError2()");
    return record(code, vor::ArgList{first});
}

void free_appname(char** names) {
    VorTraceDebugger trace(logger(), "free_appname()");
    if (!names) return;
    for (char** name = names; *name; ++name) std::free(*name);
    std::free(names);
}

void finishFrame(int32_t status, DeployErrorInfo** made) {
    if (status >= 0) return;
    IVorErrorInfo* error = vor::takeLastError();
    if (!error) return;
    vor::logError(logger(), log4cxx::Level::getError(), *error);
    if (made && !*made)
        *made = getError(error);
    else
        delete error;
}

}  // namespace kelodeploy
