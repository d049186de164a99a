#include "BasicSiAdaptor.h"

#include "CommandWords.h"
#include "DeployMutex.h"
#include "ProcessLauncher.h"
#include "SearchPath.h"
#include "ServiceManager.h"
#include "ServiceProperty.h"
#include "TepErrors.h"
#include "TepRaise.h"
#include "VorProcessOptions.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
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
// The deployment tool ends with -1 to -15 for its own errors.
const int DEPLOY_TOOL_LOWEST_STATUS = 241;
const int DEPLOY_COMMAND_MISSING_STATUS = 2;

ACE_CString decimal(int64_t number) { return ACE_CString(std::to_string(number).c_str()); }

std::string text(const ACE_CString& value) { return std::string(value.c_str(), value.length()); }

bool exists(const ACE_CString& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

ACE_CString BasicSiAdaptor::getLockFileName(const ServiceProperty& property) {
    const ACE_CString deployFolder = joinPath(ServiceManager::instance()->getKeloHome(), "deploy");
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
        if (programFile.find('/') != ACE_CString::npos && !exists(programFile)) {
            LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::runPreExec(): Deploy command " << command.c_str() << ", not found.");
            TEP_RAISE(PREEXEC_MISSING, command);
        }
        setupServiceEnvironment(options, property);
        argumentVector.push_back(text(programFile));
        for (const std::string& word : vor::splitCommandWords(text(arguments))) argumentVector.push_back(word);
    } else if (property.getHasPackage()) {
        const ACE_CString& name =
            property.getConsumerId().length() == 0 ? property.getApplicationName() : property.getPackageName();
        // The values come from the allocation request and may hold any
        // character: they reach the command as separate arguments, never
        // through a command line to be split. The quoted line is for the logs.
        argumentVector = {DEPLOY_COMMAND, "download", text(name), "-v", text(property.getVersion()),
                          "-r", text(property.getResource())};
        command = ACE_CString(DEPLOY_COMMAND) + " download \"" + name + "\" -v \"" + property.getVersion() +
                  "\" -r \"" + property.getResource() + "\"";
        if (property.getConsumerId().length() > 0) {
            argumentVector.push_back("-c");
            argumentVector.push_back(text(property.getConsumerId()));
            command += " -c \"" + property.getConsumerId() + "\"";
        }
        deployCommand = true;
        setupDefaultEnvironment(options);
    } else {
        return 0;
    }

    const ACE_CString lockFile = getLockFileName(property);
    if (exists(lockFile)) {
        DeployMutex deployMutex(text(ServiceManager::instance()->getKeloHome()));
        // Another party deploys while it holds the mutex; its lock file going
        // away means the package is there. A lock file nobody holds the mutex
        // for was left behind: the command runs.
        while (!deployMutex.tryAcquire()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (!exists(lockFile)) return 0;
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

    if (exists(lockFile)) {
        preExecOk_ = false;
        TEP_RAISE(PREEXEC_FAILED, command, decimal(status));
    }
    if (status == 0) return 0;
    preExecOk_ = false;
    if (deployCommand) {
        const int lowByte = status & 0xff;
        if (status >= 0 && lowByte >= DEPLOY_TOOL_LOWEST_STATUS)
            TEP_RAISE(DEPLOY_TOOL_ERROR_BASE + (255 - lowByte), property.getApplicationName());
        if (status == DEPLOY_COMMAND_MISSING_STATUS) TEP_RAISE(PREEXEC_MISSING, command);
    }
    TEP_RAISE(PREEXEC_FAILED, command, decimal(status));
}

}  // namespace tep
