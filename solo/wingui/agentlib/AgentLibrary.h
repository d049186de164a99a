#ifndef SOLO_WINGUI_AGENTLIB_AGENTLIBRARY_H
#define SOLO_WINGUI_AGENTLIB_AGENTLIBRARY_H

/* The desktop tools' binding of the agent library "<home>/lib/liblocalagent.so".
 *
 * The library is loaded by its full path on first need, under the library
 * lock; a failed load is tried again at the next call. Every entry point is
 * looked up by name at every call and called inside a guard that swallows any
 * exception; a missing library, a missing entry point or a throwing call
 * gives the wrapper's default. Every call except startKelo holds the lock,
 * since startKelo(0) runs for the life of the agent. */

#include "solo/agent/support/AgentEntryPoints.h"

#include <mutex>
#include <string>

namespace agentlib {

class AgentLibrary {
public:
    explicit AgentLibrary(std::string home = "");
    ~AgentLibrary();
    AgentLibrary(const AgentLibrary&) = delete;
    AgentLibrary& operator=(const AgentLibrary&) = delete;

    void setHome(const std::string& home);
    std::string path() const;
    /* Loads the library when no handle is held; whether one is held after. */
    bool load();
    void unload();
    bool loaded() const;

    /* startKelo(stopMode, "local", callback); nothing happens without the library. */
    void startKelo(int32_t stopMode, AgentHostCallback callback);
    /* Null without the library; give a list to freeHosts. */
    char** getHosts(bool ntOnly);
    void freeHosts(char** hosts);
    int32_t getStatus(const std::string& host);  // -1 by default
    int32_t stopHost(const std::string& host);   // -1 by default
    /* The flags are left alone without the library. */
    void isGUILocal(bool* guiLocal);
    void isLUMBAXLocal(bool* lumLocal, bool* baxLocal);
    std::string findGUIUrl();  // empty by default
    std::string getKELOString(int32_t messageId);
    std::string getKELOStringWithParam1(int32_t messageId, const std::string& parameter);
    void finiLogging(bool reset);

private:
    void* entry(const char* name);
    void* handleLocked();

    mutable std::mutex lock_;
    std::string home_;
    void* handle_ = nullptr;
};

}  // namespace agentlib

#endif
