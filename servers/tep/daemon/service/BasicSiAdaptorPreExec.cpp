#include "servers/tep/daemon/service/BasicSiAdaptor.h"

#include "common/text/CommandWords.h"
#include "servers/tep/daemon/service/DeployMutex.h"
#include "platform/guard/GuardChecks.h"
#include "common/process/ProcessLauncher.h"
#include "common/process/UnnamedOutputFile.h"
#include "servers/tep/daemon/settings/SearchPath.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/support/TepRaise.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "common/process/VorProcessOptions.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The pre-execution step: the service's own command, or the deployment
// command that brings its package onto the host, coordinated with the other
// instance managers of the host through the "deploy" mutex and the package's
// lock file.

namespace tep {

namespace {

const char* const DEPLOY_COMMAND = "kelodeploy";
const char* const SERVICE_CREDENTIAL = "ANK_SERVICE_CREDENTIAL";
// The deployment tool ends with -1 to -15 for its own errors.
const int DEPLOY_TOOL_LOWEST_STATUS = 241;
const int DEPLOY_COMMAND_MISSING_STATUS = 2;

ACE_CString basicSiAdaptorPreExecDecimal(int64_t number) { return ACE_CString(std::to_string(number).c_str()); }

std::string basicSiAdaptorPreExecText(const ACE_CString& value) { return std::string(value.c_str(), value.length()); }

bool basicSiAdaptorPreExecExists(const ACE_CString& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// How much of the deployment command's standard error is read for its reason.
const size_t MOST_ERROR_BYTES = 4096;
const char* const DEPLOY_PREFIX = "kelodeploy: ";

// The last line the command wrote to standard error, without the
// command's own prefix; "" when it wrote nothing.
std::string lastErrorLine(const UnnamedOutputFile& errors) {
    std::string text = errors.tail(MOST_ERROR_BYTES);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t lineEnd = text.rfind('\n');
    std::string line = text.substr(lineEnd == std::string::npos ? 0 : lineEnd + 1);
    if (line.compare(0, std::strlen(DEPLOY_PREFIX), DEPLOY_PREFIX) == 0) line.erase(0, std::strlen(DEPLOY_PREFIX));
    return line;
}

}  // namespace

ACE_CString BasicSiAdaptor::getLockFileName(const ServiceProperty& property) {
    const ACE_CString deployFolder = joinPath(TepEnvironment::instance().getKeloHome(), "deploy");
    return joinPath(joinPath(joinPath(deployFolder, property.getConsumerId()), property.getPackageDirName()), ".lock");
}

int32_t BasicSiAdaptor::runPreExec(ServiceProperty& property) {
    size_t environmentSize = 0;
    size_t environmentCount = 0;
    getServiceEnvironmentSize(property, environmentSize, environmentCount);
    VorProcessOptions options(true, 1024, environmentSize, environmentCount);

    std::vector<std::string> argumentVector;
    ACE_CString command;
    bool deployCommand = false;
    if (property.getPreExecCmd().length() > 0) {
        command = property.getPreExecCmd();
        ACE_CString arguments;
        const ACE_CString programFile = getCmdFile(command, arguments);
        if (programFile.find('/') != ACE_CString::npos && !basicSiAdaptorPreExecExists(programFile)) {
            LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::runPreExec(): Deploy command " << command.c_str() << ", not found.");
            TEP_RAISE(PREEXEC_MISSING, command);
        }
        setupServiceEnvironment(options, property);
        argumentVector.push_back(basicSiAdaptorPreExecText(programFile));
        for (const std::string& word : vor::splitCommandWords(basicSiAdaptorPreExecText(arguments))) argumentVector.push_back(word);
    } else if (property.getHasPackage()) {
        const ACE_CString& name =
            property.getConsumerId().length() == 0 ? property.getApplicationName() : property.getPackageName();
        // The values come from the allocation request and may hold any
        // character: they reach the command as separate arguments, never
        // through a command line to be split. The quoted line is for the logs.
        // The stack's own program, by its path, as every program the manager runs.
        const ACE_CString program =
            joinPath(joinPath(TepEnvironment::instance().getKeloHome(), "bin"), DEPLOY_COMMAND);
        argumentVector = {basicSiAdaptorPreExecText(program), "download", basicSiAdaptorPreExecText(name), "-v", basicSiAdaptorPreExecText(property.getVersion()),
                          "-r", basicSiAdaptorPreExecText(property.getResource())};
        command = ACE_CString(DEPLOY_COMMAND) + " download \"" + name + "\" -v \"" + property.getVersion() +
                  "\" -r \"" + property.getResource() + "\"";
        if (property.getConsumerId().length() > 0) {
            argumentVector.push_back("-c");
            argumentVector.push_back(basicSiAdaptorPreExecText(property.getConsumerId()));
            command += " -c \"" + property.getConsumerId() + "\"";
        }
        deployCommand = true;
        setupDefaultEnvironment(options);
        // The command logs on to the repository with the stack's service
        // credential, a fresh token for each run (never logged). Without
        // one it runs all the same and says why its log-on was refused.
        std::string credential;
        if (guard::serviceToken(credential) == 0)
            options.setenv(SERVICE_CREDENTIAL, credential.c_str());
        else
            LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::runPreExec(): The stack has no usable service credential.");
    } else {
        return 0;
    }

    const ACE_CString lockFile = getLockFileName(property);
    if (basicSiAdaptorPreExecExists(lockFile)) {
        DeployMutex deployMutex(basicSiAdaptorPreExecText(TepEnvironment::instance().getKeloHome()));
        // Another party deploys while it holds the mutex; its lock file going
        // away means the package is there. A lock file nobody holds the mutex
        // for was left behind: the command runs.
        while (!deployMutex.tryAcquire()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (!basicSiAdaptorPreExecExists(lockFile)) return 0;
        }
        deployMutex.release();
    }

    LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::runPreExec(): " << (deployCommand ? "Spawning deploy command: "
                                                                                : "Spawning pre-exec process: ")
                                                              << command.c_str());
    LaunchRequest request;
    request.arguments = argumentVector;
    const char* path = options.getenv("PATH");
    request.searchPath = path ? path : "";
    options.applyEnvironment();
    request.environment = options.environment();
    request.detached = true;
    // The deployment command says why it failed on its standard error.
    // The command's standard error, closed at the end of the scope.
    const UnnamedOutputFile errors("tep-deploy");
    if (deployCommand) request.errorOutput = errors.fd();
    pid_t pid = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(deployLock_);
        int error = 0;
        pid = launchProcess(request, error);
        if (pid < 0) {
            preExecOk_ = false;
            TEP_RAISE(PREEXEC_NOT_STARTED, command);
        }
        if (kill(pid, 0) != 0) {
            preExecOk_ = false;
            TEP_RAISE(PREEXEC_NOT_RUNNING, command);
        }
        preExecProcess_ = pid;
    }

    // terminateProcess may end it meanwhile; the wait then gives that status.
    int waitStatus = 0;
    pid_t ended;
    do {
        ended = waitpid(pid, &waitStatus, 0);
    } while (ended < 0 && errno == EINTR);
    const int status = ended == pid ? exitStatusOf(waitStatus) : -1;
    LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::runPreExec(): Deploy command " << command.c_str() << ", returned "
                                                                            << status << " status: " << status);
    {
        std::lock_guard<std::recursive_mutex> guard(deployLock_);
        preExecProcess_ = 0;
    }

    if (basicSiAdaptorPreExecExists(lockFile)) {
        preExecOk_ = false;
        TEP_RAISE(PREEXEC_FAILED, command, basicSiAdaptorPreExecDecimal(status));
    }
    if (status == 0) return 0;
    preExecOk_ = false;
    const std::string reason = deployCommand ? lastErrorLine(errors) : std::string();
    if (!reason.empty()) {
        LOG4CXX_WARN(logger(), "BasicSiAdaptor::runPreExec(): Deploy command " << command.c_str() << " failed with status "
                                                                              << status << ": " << reason);
        TEP_RAISE(DEPLOY_COMMAND_FAILED, command, basicSiAdaptorPreExecDecimal(status), ACE_CString(reason.c_str()));
    }
    if (deployCommand) {
        const int lowByte = status & 0xff;
        if (status >= 0 && lowByte >= DEPLOY_TOOL_LOWEST_STATUS)
            TEP_RAISE(DEPLOY_TOOL_ERROR_BASE + (255 - lowByte), property.getApplicationName());
        if (status == DEPLOY_COMMAND_MISSING_STATUS) TEP_RAISE(PREEXEC_MISSING, command);
    }
    TEP_RAISE(PREEXEC_FAILED, command, basicSiAdaptorPreExecDecimal(status));
}

}  // namespace tep
