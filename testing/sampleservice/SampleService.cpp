// The sample service program of the tests: a service process linking
// kelobase that runs a container under the service driver. See README.md in
// this folder for its options, its input and its trace lines.
#include "SDK/base/driver/IServiceDriver.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/public/IException.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace kelo;

namespace {

std::string tracePath;
std::string programPath;

// One line per write, appended: lines of several threads and processes never mix.
void trace(const std::string& line) {
    if (tracePath.empty()) return;
    const int fd = open(tracePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) < 0) perror("trace");
    close(fd);
}

std::string hex(int32_t code) {
    char text[16];
    snprintf(text, sizeof text, "0x%08" PRIx32, static_cast<uint32_t>(code));
    return text;
}

// The thread's last exception's description, or "" when there is none.
std::string lastDescription() {
    IException* exception = nullptr;
    if (keloGetException(&exception) < 0 || !exception) return std::string();
    const char* description = nullptr;
    std::string text;
    if (exception->getDescription(&description) >= 0 && description) text = description;
    exception->Release();
    return text;
}

int32_t failWith(int32_t code, const char* description) {
    IException* exception = nullptr;
    if (keloCreateException(code, description, __FILE__, __LINE__, &exception) >= 0) keloSetException(exception);
    return code;
}

// Starts this program again in its holding mode: it writes "held <pid>"
// and waits until it is ended; a holder of level 2 starts one of level 1 first.
pid_t startHolder(int level) {
    std::vector<std::string> args{programPath, "--hold", std::to_string(level), "--trace", tracePath};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, programPath.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int hold(int level) {
    if (level > 1) startHolder(level - 1);
    trace("held " + std::to_string(getpid()) + " level=" + std::to_string(level));
    for (;;) pause();
}

// What one invoke is asked to do: the words of its command text.
struct Command {
    bool haveCode = false;
    int32_t code = 0;
    long sleepMs = 0;
    std::string waitFile;
    bool exit = false;
    int exitStatus = 0;
    bool spawn = false;
    int32_t result = 0;
    bool noOutput = false;
};

Command parse(const std::string& text) {
    Command command;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        const size_t equals = word.find('=');
        const std::string key = word.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
        if (key == "code") {
            command.haveCode = true;
            command.code = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 0));
        } else if (key == "sleep") {
            command.sleepMs = std::strtol(value.c_str(), nullptr, 10);
        } else if (key == "waitfile") {
            command.waitFile = value;
        } else if (key == "exit") {
            command.exit = true;
            command.exitStatus = std::atoi(value.c_str());
        } else if (key == "spawn") {
            command.spawn = true;
        } else if (key == "result") {
            command.result = static_cast<int32_t>(std::strtoll(value.c_str(), nullptr, 0));
        } else if (key == "nooutput") {
            command.noOutput = true;
        }
    }
    return command;
}

// The service's behaviour, the same for the versioned and the unversioned container.
class Behaviour {
public:
    // Invoke does nothing: no input read, no output, no trace.
    bool noop = false;
    // sessionEnter sets this control code (none when negative).
    long enterCode = -1;

    std::string event() {
        int32_t kind = 0, timeout = 0;
        if (service_) service_->getLastInterruptEvent(&kind, &timeout);
        return "event=" + std::to_string(kind) + "," + std::to_string(timeout);
    }

    int32_t simple(const char* name) {
        trace(std::string(name) + " " + event());
        return 0;
    }

    int32_t loadService(const char* url) {
        trace(std::string("loadService ") + (url ? url : "(null)") + " " + event());
        return 0;
    }

    int32_t createService(IServiceContext* service) {
        if (service_) service_->Release();
        service_ = service;
        service_->AddRef();
        const char* name = nullptr;
        service->getServiceName(&name);
        std::string line = std::string("createService ") + (name ? name : "(null)");
        IServiceContext2* second = nullptr;
        if (service->QueryInterface(__uuidofIServiceContext2(), reinterpret_cast<void**>(&second)) >= 0) {
            const char* texts[4] = {nullptr, nullptr, nullptr, nullptr};
            second->getApplicationName(&texts[0]);
            second->getConsumerId(&texts[1]);
            second->getDeployDirectory(&texts[2]);
            second->getLogDirectory(&texts[3]);
            for (const char* text : texts) line += std::string(" ") + (text ? text : "(null)");
            second->Release();
        }
        trace(line + " " + event());
        return 0;
    }

    int32_t session(const char* name, ISessionContext* session) {
        const char* id = nullptr;
        session->getSessionId(&id);
        std::string line = std::string(name) + " " + (id ? id : "(null)") + " common=" + commonData(session);
        ISessionContext2* second = nullptr;
        if (session->QueryInterface(__uuidofISessionContext2(), reinterpret_cast<void**>(&second)) >= 0) {
            bool updated = false;
            second->hasUpdate(KELO_COMMON_DATA_UPDATE, &updated);
            line += std::string(" updated=") + (updated ? "1" : "0");
            second->Release();
        }
        if (enterCode >= 0 && service_ && std::string(name) == "sessionEnter")
            service_->setControlCode(static_cast<int32_t>(enterCode));
        trace(line + " " + event());
        return 0;
    }

    int32_t invoke(ITaskContext* task) {
        if (noop) return 0;
        const char* sessionId = nullptr;
        const char* taskId = nullptr;
        task->getSessionId(&sessionId);
        task->getTaskId(&taskId);
        const std::string ids = std::string(sessionId ? sessionId : "(null)") + " " + (taskId ? taskId : "(null)");
        trace("invoke " + ids + " " + event());
        IInputStream* input = nullptr;
        const int32_t opened = task->getInputMessage(&input);
        if (opened < 0) {
            trace("invoke-input " + hex(opened));
            return opened;
        }
        std::string text;
        std::vector<char> payload;
        bool havePayload = false;
        const int32_t read = readInput(input, text, payload, havePayload);
        input->Release();
        if (read < 0) {
            trace("invoke-input " + hex(read));
            return read;
        }
        const Command command = parse(text);
        if (command.haveCode && service_) service_->setControlCode(command.code);
        if (command.spawn) {
            const pid_t child = startHolder(2);
            trace("spawned " + std::to_string(child));
        }
        if (command.exit) {
            trace("exit " + std::to_string(command.exitStatus));
            _exit(command.exitStatus);
        }
        if (command.sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(command.sleepMs));
        if (!command.waitFile.empty()) {
            // Waits for the file (at most a minute), telling each change of
            // the interrupt event it sees meanwhile.
            struct stat status;
            std::string seen;
            for (int i = 0; i < 6000 && stat(command.waitFile.c_str(), &status) != 0; ++i) {
                const std::string now = event();
                if (now != seen) trace("seen " + now);
                seen = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (!command.noOutput) {
            const int32_t written = echo(task, text, payload, havePayload);
            if (written < 0) return written;
        }
        trace("invoke-end " + ids + " " + event());
        if (command.result < 0) return failWith(command.result, "The sample service was asked to fail");
        return command.result;
    }

    int32_t interruptService(IServiceContext* service) {
        int32_t kind = 0, timeout = 0;
        service->getLastInterruptEvent(&kind, &timeout);
        trace("interruptService event=" + std::to_string(kind) + "," + std::to_string(timeout));
        return 0;
    }

private:
    static std::string commonData(ISessionContext* session) {
        IInputStream* data = nullptr;
        const int32_t opened = session->getCommonData(&data);
        if (opened < 0) return hex(opened);
        uint32_t size = 0;
        data->getSize(&size);
        data->Release();
        return std::to_string(size);
    }

    static int32_t readInput(IInputStream* input, std::string& text, std::vector<char>& payload, bool& havePayload) {
        uint32_t length = 0;
        int32_t result = input->read(&length, 11 /* string length */, 0);
        if (result < 0) return result;
        std::vector<char> characters(length + 1, '\0');
        if (length) {
            result = input->read(characters.data(), 12 /* string characters */, 0);
            if (result < 0) return result;
        }
        text.assign(characters.data(), length);
        uint32_t left = 0;
        input->getSize(&left);
        if (left == 0) return 0;
        uint32_t count = 0;
        result = input->read(&count, 16 /* byte array length */, 0);
        if (result < 0) return result;
        payload.resize(count);
        havePayload = true;
        return input->readBytes(payload.data(), count, 0);
    }

    static int32_t echo(ITaskContext* task, const std::string& text, const std::vector<char>& payload,
                        bool havePayload) {
        IObjectUnknown* made = nullptr;
        int32_t result = keloAllocateOutputStream(&made);
        if (result < 0) return result;
        IOutputStream* output = nullptr;
        result = made->QueryInterface(__uuidofIOutputStream(), reinterpret_cast<void**>(&output));
        made->Release();
        if (result < 0) return result;
        const uint32_t length = static_cast<uint32_t>(text.size());
        result = output->write(&length, 11, 0);
        if (result >= 0 && length) result = output->write(text.c_str(), 12, 0);
        if (result >= 0 && havePayload) {
            const uint32_t count = static_cast<uint32_t>(payload.size());
            result = output->write(&count, 16, 0);
            if (result >= 0) result = output->writeBytes(payload.data(), count, 0);
        }
        if (result >= 0) result = task->setOutputMessage(output);
        output->Release();
        return result;
    }

    IServiceContext* service_ = nullptr;
};

Behaviour behaviour;

// Answers the versioned ids; the n-th check for IVersionedServiceContainer
// (counted from 1, the check at the start of run) is refused when asked.
class VersionedContainer : public IVersionedServiceContainer2 {
public:
    explicit VersionedContainer(long refuseCheck) : refuseCheck_(refuseCheck) {}

    int32_t supportsInterface(const char* iid) override {
        if (iid && std::strcmp(iid, __uuidofIVersionedServiceContainer()) == 0) {
            if (++checks_ == refuseCheck_) {
                trace("refused " + std::to_string(checks_));
                return -1;
            }
            return 0;
        }
        if (iid && std::strcmp(iid, __uuidofIVersionedServiceContainer2()) == 0) return 0;
        return -1;
    }
    int32_t initialize() override { return behaviour.simple("initialize"); }
    int32_t deregister() override { return behaviour.simple("deregister"); }
    int32_t loadService(const char* url) override { return behaviour.loadService(url); }
    int32_t unloadService() override { return behaviour.simple("unloadService"); }
    int32_t createService(IServiceContext* service) override { return behaviour.createService(service); }
    int32_t destroyService() override { return behaviour.simple("destroyService"); }
    int32_t sessionEnter(ISessionContext* session) override { return behaviour.session("sessionEnter", session); }
    int32_t sessionLeave(ISessionContext* session) override { return behaviour.session("sessionLeave", session); }
    int32_t invoke(ITaskContext* task) override { return behaviour.invoke(task); }
    int32_t sessionUpdate(ISessionContext* session) override { return behaviour.session("sessionUpdate", session); }
    int32_t interruptService(IServiceContext* service) override { return behaviour.interruptService(service); }

private:
    long refuseCheck_;
    long checks_ = 0;
};

class PlainContainer : public IServiceContainer {
public:
    int32_t initialize() override { return behaviour.simple("initialize"); }
    int32_t deregister() override { return behaviour.simple("deregister"); }
    int32_t loadService(const char* url) override { return behaviour.loadService(url); }
    int32_t unloadService() override { return behaviour.simple("unloadService"); }
    int32_t createService(IServiceContext* service) override { return behaviour.createService(service); }
    int32_t destroyService() override { return behaviour.simple("destroyService"); }
    int32_t sessionEnter(ISessionContext* session) override { return behaviour.session("sessionEnter", session); }
    int32_t sessionLeave(ISessionContext* session) override { return behaviour.session("sessionLeave", session); }
    int32_t invoke(ITaskContext* task) override { return behaviour.invoke(task); }
};

int usage() {
    fprintf(stderr, "usage: kelo_sample_service [--trace FILE] [--unversioned] [--refuse-check N] [--noop] [--enter-code N]\n");
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    programPath = argv[0];
    bool unversioned = false;
    long refuseCheck = 0;
    int holdLevel = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trace" && i + 1 < argc) {
            tracePath = argv[++i];
        } else if (arg == "--unversioned") {
            unversioned = true;
        } else if (arg == "--refuse-check" && i + 1 < argc) {
            refuseCheck = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--enter-code" && i + 1 < argc) {
            behaviour.enterCode = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--noop") {
            behaviour.noop = true;
        } else if (arg == "--hold" && i + 1 < argc) {
            holdLevel = std::atoi(argv[++i]);
        } else {
            return usage();
        }
    }
    if (holdLevel > 0) return hold(holdLevel);

    IObjectUnknown* unknown = nullptr;
    IServiceDriver2* driver = nullptr;
    if (keloGetServiceDriver(&unknown) < 0 ||
        unknown->QueryInterface(__uuidofIServiceDriver2(), reinterpret_cast<void**>(&driver)) < 0) {
        fprintf(stderr, "no service driver: %s\n", lastDescription().c_str());
        return 4;
    }
    unknown->Release();
    int32_t result = driver->initialize(0);
    if (result < 0) {
        const std::string description = lastDescription();
        trace("initialize-driver " + hex(result));
        printf("initialize failed: %s %s\n", hex(result).c_str(), description.c_str());
        return 2;
    }
    VersionedContainer versioned(refuseCheck);
    PlainContainer plain;
    result = unversioned ? driver->runContainer(&plain, nullptr, 0) : driver->run(&versioned, nullptr, 0);
    const std::string description = lastDescription();
    trace("run " + hex(result));
    printf("run ended: %s %s\n", hex(result).c_str(), description.c_str());
    driver->Release();
    return 0;
}
