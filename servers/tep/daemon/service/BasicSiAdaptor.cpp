#include "servers/tep/daemon/service/BasicSiAdaptor.h"

#include "common/text/CommandWords.h"
#include "common/logging/ErrorLog.h"
#include "common/logging/Logging.h"
#include "servers/tep/daemon/service/InetSiHandler.h"
#include "common/process/ProcessExitWatch.h"
#include "common/process/ProcessLauncher.h"
#include "servers/tep/daemon/replay/SerlMultiManager.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/service/SiSystemError.h"
#include "servers/tep/daemon/support/TepCatalogue.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/support/TepRaise.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "common/process/VorProcessOptions.h"
#include "base/VorLogger.h"
#include "base/VorUtil.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

// The process side of the adaptor: start, registration wait, liveness and
// stop. The pre-execution step is in BasicSiAdaptorPreExec.cpp, the
// requests in BasicSiAdaptorRequests.cpp.

namespace tep {

namespace {

const auto LIVENESS_POLL = std::chrono::milliseconds(20);
// How long an ended process's last output is waited for.
const int OUTPUT_END_WAIT_MS = 2000;

std::recursive_mutex& startLock() {
    static std::recursive_mutex lock;
    return lock;
}

ACE_CString basicSiAdaptorDecimal(int64_t number) { return ACE_CString(std::to_string(number).c_str()); }

std::string basicSiAdaptorText(const ACE_CString& value) { return std::string(value.c_str(), value.length()); }

bool basicSiAdaptorExists(const ACE_CString& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool hasDirectory(const ACE_CString& programFile) { return programFile.find('/') != ACE_CString::npos; }

}  // namespace

VOR_LOGGER_REF(BasicSiAdaptor::logger, "tep.backend.BasicSiAdaptor")

BasicSiAdaptor::BasicSiAdaptor(IInstanceOwner* owner)
    : owner_(owner),
      handler_(new (std::nothrow) InetSiHandler()),
      processId_(0),
      preExecOk_(true),
      terminated_(false),
      exitStatus_(0) {}

BasicSiAdaptor::~BasicSiAdaptor() = default;

bool BasicSiAdaptor::acquireStartLock() {
    try {
        startLock().lock();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void BasicSiAdaptor::releaseStartLock() { startLock().unlock(); }

int32_t BasicSiAdaptor::initSi(ServiceProperty& property, int32_t registerTimeout) {
    processId_ = 0;
    preExecOk_ = true;
    return vor::runGuarded(__FILE__, __LINE__, [&] { return startProcess(property, registerTimeout); });
}

int32_t BasicSiAdaptor::startProcess(ServiceProperty& property, int32_t registerTimeout) {
    if (!handler_) throw std::bad_alloc();
    const uint16_t port = handler_->init();
    if (port > 0) {
        LOG4CXX_INFO(logger(), catalogueText(MSG_SI_LISTENING, vor::ArgList{basicSiAdaptorDecimal(port)}).c_str());
        property.addEnv("__TEP_LISTENPORT_", basicSiAdaptorDecimal(port), true);
    }
    const ACE_CString startCmd = property.getStartCmd();
    if (startCmd.length() == 0) TEP_RAISE(SI_NO_START_COMMAND, property.getResource());

    // A lock that cannot be taken fails the start: reporting success would
    // leave an instance without a process that every later step waits on.
    if (!acquireStartLock()) throw std::runtime_error("The start lock of the service processes cannot be taken.");
    struct Release {
        BasicSiAdaptor& adaptor;
        ~Release() { adaptor.releaseStartLock(); }
    } release{*this};

    if (baseEnvironmentCount_ == 0) environmentSizes(baseEnvironmentCount_, baseEnvironmentSize_);

    ACE_CString arguments;
    const ACE_CString programFile = getCmdFile(startCmd, arguments);
    const ACE_CString lockFile = getLockFileName(property);
    const bool programMissing = hasDirectory(programFile) && !basicSiAdaptorExists(programFile);
    const bool packageMissing = property.getHasPackage() && !basicSiAdaptorExists(property.getDeployDir());
    if (programMissing || packageMissing || property.getPreExecCmd().length() > 0 || basicSiAdaptorExists(lockFile)) {
        LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::initSi(): Can not find service process startup command or directory "
                                "or preExec defined: "
                                    << startCmd.c_str() << ", trying preexec.");
        const int32_t preExec = vor::runGuarded(__FILE__, __LINE__, [&] { return runPreExec(property); });
        const bool stillMissing = (hasDirectory(programFile) && !basicSiAdaptorExists(programFile)) ||
                                  (property.getHasPackage() && !basicSiAdaptorExists(property.getDeployDir()));
        if (stillMissing) {
            IVorErrorInfo* failure = preExec < 0 ? vor::takeLastError() : nullptr;
            if (failure) vor::rethrowError(failure);
            TEP_RAISE(SI_PROGRAM_NOT_STARTED, programFile, ACE_CString("File not found"));
        }
        // What pre-execution did not manage does not matter once the program is there.
        if (preExec < 0) vor::setLastError(nullptr);
    }

    const ACE_CString commandLine = "\"" + programFile + "\"" + arguments;
    LOG4CXX_DEBUG(logger(),
                  "BasicSiAdaptor::initSi(): SI process startup: " << programFile.c_str() << arguments.c_str());
    size_t environmentSize = 0;
    size_t environmentCount = 0;
    getServiceEnvironmentSize(property, environmentSize, environmentCount);
    VorProcessOptions options(true, commandLine.length() + 1024, environmentSize, environmentCount);

    const ACE_CString workDir = property.getWorkDir();
    if (workDir.length() > 0 && !basicSiAdaptorExists(workDir)) {
        LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::initSi(): Creating work dir: " << workDir.c_str());
        IVorErrorInfo* kept = vor::takeLastError();
        if (VorDirectoryCreator::createDirectories(workDir, 0775) != 0) vor::logLastError(logger(), log4cxx::Level::getError());
        vor::setLastError(kept);
    }
    setupServiceEnvironment(options, property);
    openServiceOutput(property);
    spawnProcess(options, programFile, arguments, workDir, commandLine);

    LOG4CXX_INFO(logger(), catalogueText(MSG_SI_SPAWNED, vor::ArgList{basicSiAdaptorDecimal(processId_.load()), commandLine}).c_str());
    LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::initSi(): Waiting for SI to register. Timeout in seconds is "
                                << registerTimeout);
    const int32_t result = waitForRegistration(property, registerTimeout, programFile);

    logWorkload(MSG_SERVICE_STARTED, vor::ArgList{property.getApplicationName(), TepEnvironment::instance().getHostName(),
                                                  startCmd, basicSiAdaptorDecimal(processId_.load())});
    if (result >= 0) LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::initSi(): Registered SI process.");
    return result;
}

int32_t BasicSiAdaptor::waitForRegistration(ServiceProperty& property, int32_t registerTimeout,
                                            const ACE_CString& programFile) {
    int32_t result = 0;
    for (int32_t attempt = 1; attempt <= registerTimeout; ++attempt) {
        // Each attempt waits one second for the connection.
        result = vor::runGuarded(__FILE__, __LINE__,
                                 [&] { return handler_->registerSi(property, registerTimeout); });
        if (!isProcessAlive(0)) {
            vor::setLastError(nullptr);
            exitReason_ = serviceOutputReason();
            TEP_RAISE(SI_PROCESS_ENDED, programFile, basicSiAdaptorDecimal(exitStatus_.load()), exitReason_);
        }
        if (result >= 0) {
            // Registered: nobody else is to connect, and the port goes back
            // (the next start opens a new listener).
            handler_->closeListener();
            break;
        }
        if (result != SI_NOT_CONNECTED) break;
        vor::setLastError(nullptr);
        if (attempt == registerTimeout)
            TEP_RAISE(SI_REGISTER_TIMED_OUT, programFile, basicSiAdaptorDecimal(registerTimeout), property.getServiceName());
    }
    return result;
}

void BasicSiAdaptor::spawnProcess(VorProcessOptions& options, const ACE_CString& programFile,
                                  const ACE_CString& arguments, const ACE_CString& workDir,
                                  const ACE_CString& commandLine) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(processLock_);
    terminated_ = false;
    LaunchRequest request;
    request.arguments.push_back(basicSiAdaptorText(programFile));
    for (const std::string& word : vor::splitCommandWords(basicSiAdaptorText(arguments))) request.arguments.push_back(word);
    const char* path = options.getenv("PATH");
    request.searchPath = path ? path : "";
    options.applyEnvironment();
    request.environment = options.environment();
    request.workDir = basicSiAdaptorText(workDir);
    request.detached = true;
    if (output_) request.standardOutput = request.errorOutput = output_->writeEnd();
    int error = 0;
    const pid_t pid = launchProcess(request, error);
    // The write end is the process's alone now (or nobody's).
    if (output_) output_->started();
    if (pid < 0) TEP_RAISE(SI_PROGRAM_NOT_STARTED, commandLine, systemErrorText(error));
    serviceProcess_ = pid;
    serviceExit_ = watchProcessExit(pid);
    processId_ = pid;
}

void BasicSiAdaptor::openServiceOutput(const ServiceProperty& property) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(processLock_);
    // The previous process's reader ends first: one log file has one writer.
    output_.reset();
    const ACE_CString folder = logFolder();
    if (folder.length() == 0) return;
    auto output = std::make_unique<ServiceOutput>(ServiceOutput::logPath(
        folder.c_str(), property.getServiceName().c_str(), vor::getHostName().c_str(),
        property.getApplicationName().c_str(), vor::logIndex().c_str()));
    if (output->open() < 0) {
        // The process then writes where the instance manager does, as before.
        LOG4CXX_WARN(logger(), "BasicSiAdaptor::openServiceOutput(): the service's log " << output->path().c_str()
                                   << " cannot be opened: " << std::strerror(errno));
        return;
    }
    output_ = std::move(output);
}

ACE_CString BasicSiAdaptor::serviceOutputReason() {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(processLock_);
    if (!output_) return "";
    // The process has ended: what it wrote last is read to the end first (a
    // child of its own that still holds the pipe only makes this wait longer).
    output_->waitForEnd(OUTPUT_END_WAIT_MS);
    const std::string lines = output_->lastLines();
    if (lines.empty()) return ACE_CString(("It wrote nothing to its log " + output_->path() + ".").c_str());
    return ACE_CString(("Its log " + output_->path() + " ends with: " + lines).c_str());
}

ACE_CString BasicSiAdaptor::serviceOutputNote() {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(processLock_);
    if (!output_) return "";
    return ACE_CString((" Its standard output and error are in " + output_->path() + ".").c_str());
}

bool BasicSiAdaptor::isProcessAlive(int32_t seconds) {
    // Only a caller that waits reads the clock; every task asks without.
    const auto deadline = seconds > 0 ? std::chrono::steady_clock::now() + std::chrono::seconds(seconds)
                                      : std::chrono::steady_clock::time_point();
    for (;;) {
        {
            std::lock_guard<tranzo::RecursiveFutexMutex> guard(processLock_);
            if (serviceProcess_ <= 0) return false;
            exitStatus_ = 0;
            // Asked once per task: while the watch has not seen the end, the
            // process counts as alive without a system call. A task sent in
            // the moment before the watch wakes fails through the
            // connection's end, as one sent just before a death always did;
            // a caller that waits asks the kernel itself.
            if (seconds <= 0 && serviceExit_ && !serviceExit_->ended.load(std::memory_order_acquire)) return true;
            int status = 0;
            const pid_t ended = waitpid(serviceProcess_, &status, WNOHANG);
            if (ended == serviceProcess_ || (ended < 0 && errno != EINTR)) {
                // Collected (or no longer this process's child): it has ended.
                if (ended == serviceProcess_) exitStatus_ = static_cast<uint32_t>(exitStatusOf(status));
                serviceProcess_ = 0;
                serviceExit_.reset();
                return false;
            }
        }
        // The lock is not held while waiting, so a timer may end the process meanwhile.
        if (seconds <= 0 || std::chrono::steady_clock::now() >= deadline) return true;
        std::this_thread::sleep_for(LIVENESS_POLL);
    }
}

int32_t BasicSiAdaptor::finiSi(ServiceProperty& property, int32_t timeout) {
    // A deregister that cannot be sent (the connection is gone) must not
    // leave the process running: its failure is the result, and the process
    // is ended and the endpoint closed all the same.
    const int32_t deregistered =
        vor::runGuarded(__FILE__, __LINE__, [&] { return handler_ ? handler_->deregisterSi(property, timeout) : 0; });
    IVorErrorInfo* deregisterError = vor::takeLastError();
    const int32_t result = vor::runGuarded(__FILE__, __LINE__, [&] {
        LOG4CXX_INFO(logger(), catalogueText(MSG_SI_STOPPED, vor::ArgList{property.getServiceName(),
                                                                          basicSiAdaptorDecimal(processId_.load())})
                                   .c_str());
        terminateProcess(property);
        logWorkload(MSG_SERVICE_STOPPED, vor::ArgList{property.getApplicationName(),
                                                      TepEnvironment::instance().getHostName(),
                                                      property.getStartCmd(), basicSiAdaptorDecimal(processId_.load())});
        if (handler_) handler_->close();
        return 0;
    });
    if (result < 0 || deregistered >= 0) {
        delete deregisterError;
        return result;
    }
    vor::setLastError(deregisterError);
    return deregistered;
}

void BasicSiAdaptor::terminateProcess(ServiceProperty& property) {
    {
        std::lock_guard<std::recursive_mutex> guard(deployLock_);
        if (preExecProcess_ > 0) {
            LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::terminateProcess(): Terminating deploy process: " << preExecProcess_);
            terminateChildProcess(preExecProcess_);
        }
    }
    {
        std::lock_guard<tranzo::RecursiveFutexMutex> guard(processLock_);
        if (serviceProcess_ > 0) {
            LOG4CXX_DEBUG(logger(),
                          "BasicSiAdaptor::terminateProcess(): Terminating service process: " << serviceProcess_);
            terminated_ = true;
            terminateChildProcess(serviceProcess_);
        }
    }
    SerlMultiManager::instance()->removeSerlManager(property);
}

void BasicSiAdaptor::terminateChildProcess(pid_t pid) {
    if (pid == -1) return;
    LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::terminateChildProcess(): Terminating process group: " << pid);
    terminateProcessTree(pid);
}

ACE_CString BasicSiAdaptor::getCmdFile(const ACE_CString& commandLine, ACE_CString& arguments) {
    ACE_CString programFile;
    bool quoted = false;
    size_t position = 0;
    for (; position < commandLine.length(); ++position) {
        const char c = commandLine[position];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == ' ' && !quoted) break;
        programFile += ACE_CString(&c, 1);
    }
    arguments = position < commandLine.length() ? commandLine.substring(position) : ACE_CString();
    return programFile;
}

void BasicSiAdaptor::getServiceEnvironmentSize(const ServiceProperty& property, size_t& size, size_t& count) {
    if (baseEnvironmentCount_ == 0) environmentSizes(baseEnvironmentCount_, baseEnvironmentSize_);
    size = baseEnvironmentSize_;
    count = baseEnvironmentCount_;
    for (const auto& entry : property.getEnv()) {
        size += entry.first.length() + entry.second.length() + 2;
        ++count;
    }
}

void BasicSiAdaptor::setupServiceEnvironment(VorProcessOptions& options, const ServiceProperty& property) {
    for (const auto& entry : property.getEnv()) {
        options.setenv(entry.first.c_str(), entry.second.c_str());
        LOG4CXX_DEBUG(logger(), "BasicSiAdaptor::setupServiceEnvironment(): Environment: " << entry.first.c_str() << "="
                                                                                           << entry.second.c_str());
    }
}

void BasicSiAdaptor::setupDefaultEnvironment(VorProcessOptions& options) {
    const ACE_CString path = TepEnvironment::instance().getEnvPath();
    if (path.length() > 0) options.setenv("PATH", path.c_str());
}

}  // namespace tep
