#include "solo/wingui/agentlib/AgentLibrary.h"

#include <dlfcn.h>

#include <cstring>

namespace agentlib {

namespace {

const int32_t kTextSize = 260;

// Runs one call into the library; any exception leaves the default in place.
template <typename Call>
void guarded(Call call)
{
    try {
        call();
    } catch (...) {
    }
}

}  // namespace

AgentLibrary::AgentLibrary(std::string home) : home_(std::move(home)) {}

AgentLibrary::~AgentLibrary() { unload(); }

void AgentLibrary::setHome(const std::string& home)
{
    std::lock_guard<std::mutex> guard(lock_);
    home_ = home;
}

std::string AgentLibrary::path() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return home_ + "/lib/liblocalagent.so";
}

void* AgentLibrary::handleLocked()
{
    if (handle_ == nullptr)
        handle_ = ::dlopen((home_ + "/lib/liblocalagent.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_;
}

bool AgentLibrary::load()
{
    std::lock_guard<std::mutex> guard(lock_);
    return handleLocked() != nullptr;
}

void AgentLibrary::unload()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (handle_ != nullptr)
        ::dlclose(handle_);
    handle_ = nullptr;
}

bool AgentLibrary::loaded() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return handle_ != nullptr;
}

// Caller holds the lock.
void* AgentLibrary::entry(const char* name)
{
    void* handle = handleLocked();
    return handle ? ::dlsym(handle, name) : nullptr;
}

void AgentLibrary::startKelo(int32_t stopMode, AgentHostCallback callback)
{
    decltype(&::startKelo) call;
    {
        std::lock_guard<std::mutex> guard(lock_);
        call = reinterpret_cast<decltype(&::startKelo)>(entry("startKelo"));
    }
    if (call)
        guarded([&] { call(stopMode, "local", callback); });
}

char** AgentLibrary::getHosts(bool ntOnly)
{
    std::lock_guard<std::mutex> guard(lock_);
    char** hosts = nullptr;
    if (auto call = reinterpret_cast<decltype(&::getHosts)>(entry("getHosts")))
        guarded([&] { call(&hosts, ntOnly); });
    return hosts;
}

void AgentLibrary::freeHosts(char** hosts)
{
    if (hosts == nullptr)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    if (auto call = reinterpret_cast<decltype(&::freeHosts)>(entry("freeHosts")))
        guarded([&] { call(hosts); });
}

int32_t AgentLibrary::getStatus(const std::string& host)
{
    std::lock_guard<std::mutex> guard(lock_);
    int32_t result = -1;
    if (auto call = reinterpret_cast<decltype(&::getStatus)>(entry("getStatus")))
        guarded([&] { result = call(host.c_str()); });
    return result;
}

int32_t AgentLibrary::stopHost(const std::string& host)
{
    std::lock_guard<std::mutex> guard(lock_);
    int32_t result = -1;
    if (auto call = reinterpret_cast<decltype(&::stopHost)>(entry("stopHost")))
        guarded([&] { result = call(host.c_str()); });
    return result;
}

void AgentLibrary::isGUILocal(bool* guiLocal)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (auto call = reinterpret_cast<decltype(&::isGUILocal)>(entry("isGUILocal")))
        guarded([&] { call(guiLocal); });
}

void AgentLibrary::isLUMBAXLocal(bool* lumLocal, bool* baxLocal)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (auto call = reinterpret_cast<decltype(&::isLUMBAXLocal)>(entry("isLUMBAXLocal")))
        guarded([&] { call(lumLocal, baxLocal); });
}

std::string AgentLibrary::findGUIUrl()
{
    std::lock_guard<std::mutex> guard(lock_);
    char buffer[kTextSize] = {};
    int32_t result = -1;
    if (auto call = reinterpret_cast<decltype(&::findGUIUrl)>(entry("findGUIUrl")))
        guarded([&] { result = call(buffer, kTextSize); });
    buffer[kTextSize - 1] = '\0';
    return result == 0 ? buffer : "";
}

std::string AgentLibrary::getKELOString(int32_t messageId)
{
    std::lock_guard<std::mutex> guard(lock_);
    char buffer[kTextSize] = {};
    int32_t result = -1;
    if (auto call = reinterpret_cast<decltype(&::getKELOString)>(entry("getKELOString")))
        guarded([&] { result = call(messageId, buffer, kTextSize); });
    buffer[kTextSize - 1] = '\0';
    return result == 0 ? buffer : "";
}

std::string AgentLibrary::getKELOStringWithParam1(int32_t messageId, const std::string& parameter)
{
    std::lock_guard<std::mutex> guard(lock_);
    char buffer[kTextSize] = {};
    int32_t result = -1;
    if (auto call = reinterpret_cast<decltype(&::getKELOStringWithParam1)>(entry("getKELOStringWithParam1")))
        guarded([&] { result = call(messageId, parameter.c_str(), buffer, kTextSize); });
    buffer[kTextSize - 1] = '\0';
    return result == 0 ? buffer : "";
}

void AgentLibrary::finiLogging(bool reset)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (auto call = reinterpret_cast<decltype(&::finiLogging)>(entry("finiLogging")))
        guarded([&] { call(reset); });
}

}  // namespace agentlib
