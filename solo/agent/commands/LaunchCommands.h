#ifndef SOLO_AGENT_LAUNCHCOMMANDS_H
#define SOLO_AGENT_LAUNCHCOMMANDS_H

#include "solo/agent/commands/Command.h"
#include "solo/agent/processes/ProcessManager.h"

#include <chrono>
#include <cstdint>

// The launches of the local daemons: the director ("LUM"), the repository
// service ("BAX") and the web console server ("WEBGUI"). Each reads its
// entries from rud_resource.conf, starts nothing when the entry names another
// host, puts its ports into the agent's environment (so every later child
// inherits them), starts the command line and records the process under its
// container id. A failure writes its message and calls agentExit(-1).
class LaunchCommand : public DaemonCommand {
public:
    // The messages and fixed names of one daemon.
    struct Traits {
        const char* name;         // for log lines
        const char* containerId;  // registry key
        int32_t loadFailed, sameHost, localhostEntry, otherHost, running, notRunning, spawnFailed;
    };

    LaunchCommand(const ACE_CString& keloHome, int32_t libraryMode, const Traits& traits);
    void Execute() override;
    bool isStarted() override { return started_; }
    int32_t getPid() override { return pid_; }

protected:
    // The daemon's entries: host name and command line; false when missing.
    virtual bool loadRecord(ACE_CString& hostName, ACE_CString& commandLine) = 0;
    // Puts the port variables into the environment; false (logged) on failure.
    virtual bool setEnvironment() = 0;
    virtual bool checkCommandLine(const ACE_CString& commandLine) { return true; }
    virtual ACE_CString workDirectory() const;
    // Detached in the library build, sharing the agent's console otherwise.
    virtual SpawnMode spawnMode() const;
    // Right after the process is recorded, and after its start is logged.
    virtual void afterStart() {}
    virtual void announceStarted() {}
    // The program as it is to be run (argument 0 of the split command line).
    virtual ACE_CString resolveProgram(const ACE_CString& program) const;
    bool putEnvironment(const char* name, const ACE_CString& value);

    int32_t libraryMode_;

private:
    bool isLocal(const ACE_CString& entryHost);
    void startUpProcess(const ACE_CString& commandLine);

    const Traits& traits_;
    bool started_ = false;
    int32_t pid_ = -1;
};

class LaunchLumCommand : public LaunchCommand {
public:
    LaunchLumCommand(const ACE_CString& keloHome, int32_t libraryMode);

protected:
    bool loadRecord(ACE_CString& hostName, ACE_CString& commandLine) override;
    bool setEnvironment() override;
    bool checkCommandLine(const ACE_CString& commandLine) override;

private:
    ACE_CString adminPort_;
    ACE_CString clientPort_;
};

class LaunchBaxCommand : public LaunchCommand {
public:
    LaunchBaxCommand(const ACE_CString& keloHome, int32_t libraryMode);

protected:
    bool loadRecord(ACE_CString& hostName, ACE_CString& commandLine) override;
    bool setEnvironment() override;

private:
    ACE_CString port_;
};

// The console server runs its start script in <home>/gui/1.2/tomcat/bin,
// always in a session of its own.
class LaunchGuiCommand : public LaunchCommand {
public:
    LaunchGuiCommand(const ACE_CString& keloHome, int32_t libraryMode);

protected:
    bool loadRecord(ACE_CString& hostName, ACE_CString& commandLine) override;
    bool setEnvironment() override;
    ACE_CString workDirectory() const override;
    SpawnMode spawnMode() const override;
    ACE_CString resolveProgram(const ACE_CString& program) const override;
    void afterStart() override;
    void announceStarted() override;

private:
    ACE_CString port_;
};

// When the console server was last started (for the shutdown's minimum
// console age); the zero time point when it was not started since the last reset.
std::chrono::steady_clock::time_point consoleStartTime();
void resetConsoleStartTime();

#endif
