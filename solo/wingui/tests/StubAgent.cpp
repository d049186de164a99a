// A recording stand-in for liblocalagent.so. Every call is appended with its
// arguments to "$STUB_AGENT_DIR/calls". startKelo(0, ...) blocks until
// startKelo(1, ...) is called or the file "return" appears in that folder.
// The flags answer true when the files "gui_local", "lum_local" and
// "bax_local" exist; getStatus throws when "throw" exists. The tray panel's
// tests also use: "hosts" (one "name,type" line each, replacing the one
// built-in host), "down" (getStatus and stopHost answer -1), "no_url" (no
// console address) and "hold_status" (getStatus waits while it exists).
#include "solo/agent/support/AgentEntryPoints.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<int> hostStops{0};

std::string dir() { return std::getenv("STUB_AGENT_DIR") ? std::getenv("STUB_AGENT_DIR") : "."; }
bool has(const char* name) { return ::access((dir() + "/" + name).c_str(), F_OK) == 0; }
void record(const std::string& line) { std::ofstream(dir() + "/calls", std::ios::app) << line << "\n"; }
std::string quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

void copyText(const std::string& text, char* buffer, int32_t size)
{
    if (size <= 0)
        return;
    std::strncpy(buffer, text.c_str(), static_cast<size_t>(size - 1));
    buffer[size - 1] = '\0';
}

}  // namespace

extern "C" {

int32_t startKelo(int32_t stopMode, const char* stopScope, AgentHostCallback callback)
{
    record("startKelo(" + std::to_string(stopMode) + "," + quoted(stopScope) + "," + (callback ? "callback" : "null") + ")");
    if (stopMode == 1) {
        stopRequested = true;
        return 0;
    }
    // A stopHost made while this runs ends it too, as with the real agent.
    const int stopsBefore = hostStops;
    while (!stopRequested && !has("return") && hostStops == stopsBefore)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    record("startKelo returns");
    return 0;
}

int32_t getHosts(char*** hosts, bool ntOnly)
{
    record(std::string("getHosts(") + (ntOnly ? "true" : "false") + ")");
    std::vector<std::string> lines{"stubhost,NTX86"};
    if (has("hosts")) {
        lines.clear();
        std::ifstream in(dir() + "/hosts");
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
    }
    char** list = static_cast<char**>(std::calloc(lines.size() + 1, sizeof(char*)));
    for (size_t i = 0; i < lines.size(); ++i)
        list[i] = strdup(lines[i].c_str());
    *hosts = list;
    return 0;
}

int32_t freeHosts(char** hosts)
{
    record("freeHosts");
    for (char** p = hosts; p && *p; ++p)
        std::free(*p);
    std::free(hosts);
    return 0;
}

int32_t getStatus(const char* hostName)
{
    record("getStatus(" + quoted(hostName) + ")");
    if (has("throw"))
        throw std::runtime_error("stub failure");
    while (has("hold_status"))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return has("down") ? -1 : 0;
}

int32_t stopHost(const char* hostName)
{
    record("stopHost(" + quoted(hostName) + ")");
    ++hostStops;
    return has("down") ? -1 : 0;
}

void isLUMBAXLocal(bool* lumLocal, bool* baxLocal)
{
    record("isLUMBAXLocal");
    *lumLocal = has("lum_local");
    *baxLocal = has("bax_local");
}

void isGUILocal(bool* guiLocal)
{
    record("isGUILocal");
    *guiLocal = has("gui_local");
}

int32_t findGUIUrl(char* buffer, int32_t size)
{
    record("findGUIUrl(" + std::to_string(size) + ")");
    copyText(has("no_url") ? "" : "http://stubhost:8080/" + std::string(300, 'x'), buffer, size);
    return 0;
}

int32_t getKELOString(int32_t messageId, char* buffer, int32_t size)
{
    record("getKELOString(" + std::to_string(messageId) + ")");
    copyText("text " + std::to_string(messageId), buffer, size);
    return 0;
}

// Left out on purpose: a missing entry point gives the wrapper's default.
// int32_t getKELOStringWithParam1(...)

void finiLogging(bool reset) { record(std::string("finiLogging(") + (reset ? "true" : "false") + ")"); }

}  // extern "C"
