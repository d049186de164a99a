/*
 * Resolves the administration endpoint and leaves it in a string shared by the whole process. init
 * asks the registry service first and turns to the environment only when that gives no address;
 * having neither is an error. CliBase::run calls it before execute, so commands find the string
 * filled.
 */
#include "CLI_R/common/CliConnectManager.h"

#include "CLI_R/common/CliErrors.h"
#include "interfaces/adminsoap/AdminTls.h"
#include "base/ResourceFile.h"

#include "solo/librud/rud.h"

#include <log4cxx/logger.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>

CliConnectManager* CliConnectManager::instance() {
    return ACE_Singleton<CliConnectManager, ACE_Null_Mutex>::instance();
}

void CliConnectManager::init(std::string& endpoint) {
    static const char METHOD[] = "CliConnectManager::init";
    log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("CLI.Common.CliConnectManager");
    LOG4CXX_DEBUG(logger, METHOD << " entered...");
    // A second call does nothing, and returning before Initialize keeps the Xerces calls paired.
    if (!endpoint.empty()) return;
    xercesc::XMLPlatformUtils::Initialize();
    rud_handle* handle = rud_open(nullptr);
    if (!handle) {
        LOG4CXX_ERROR(logger, METHOD << " Cannot talk with RUD.");
        cli::raise(cli::RUD_UNAVAILABLE, "CliConnectManager.cpp", __LINE__);
    }
    rud_clientinfo* info = nullptr;
    // The entry counts only with a result of 1 and a non-empty description; otherwise the
    // environment is tried.
    if (rud_locate(handle, "LUM_ADMIN", &info) == 1 && info && info->description && *info->description) {
        endpoint = adminsoap::adminEndpoint(info->description);
        LOG4CXX_DEBUG(logger, METHOD << " got LUM url from RUD:" << endpoint);
    }
    if (info) {
        // The texts are freed by the library, the record itself is a calloc block.
        rud_clear_clientinfo(info);
        std::free(info);
    }
    if (endpoint.empty()) {
        LOG4CXX_ERROR(logger, METHOD << " Cannot get LUM url.");
        const char* url = std::getenv("KELO_LUM_URL");
        if (!url) {
            // With the resource file out of reach the line says which and how to set it.
            const std::string problem = vor::resourceFileProblem();
            // The leading space sets the problem off from the text before it; without a problem
            // the argument is empty.
            cli::raise(cli::NO_ENDPOINT, "CliConnectManager.cpp", __LINE__,
                       {problem.empty() ? "" : (" " + problem).c_str()});
        }
        endpoint = adminsoap::adminEndpoint(url);
    }
    rud_close(handle);
    // Comes last, after the handle opened under Initialize is closed.
    xercesc::XMLPlatformUtils::Terminate();
}
