#ifndef ANK_INSTALL_HUX_HUXSETTINGS_H
#define ANK_INSTALL_HUX_HUXSETTINGS_H

// The console manager's process-wide settings: written once by the start-up,
// read by the lifecycle and the watch loop. Only the events switch and the
// orchestration handles change later (the handles under huxHandleLock).

#include <pthread.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct RudHandle;

struct HuxSettings {
    float memHighMark = 100.0f;  // MB
    float cpuHighMark = 20.0f;   // percent
    int webPort = 8080;
    int checkInterval = 60;  // seconds
    int replyWait = 60;      // the probe's reply wait, a copy of checkInterval
    int eventLevel = 3;      // 1 CRITICAL .. 4 INFO
    bool eventsOn = true;    // off for good once the event library failed
    std::string logMask = "LOG_WARNING";
    std::string memHighMarkText = "100.0";  // as hux.conf wrote it
    std::string hostName;
    std::string clusterName;
    std::string registrationKey;
    std::string consoleUrl;
    std::string programDir;
    std::string guiConfDir;
    std::string guiLogDir;
    std::string catalinaHome;
    // The server's argument list as logged (every entry with its final
    // blank and quotes), and the stop command as text.
    std::vector<std::string> argList;
    std::string commandLine;
    std::string stopCommand;
    std::string outputPath;  // <GUI_LOGDIR>/catalina.out

    pid_t childPid = 0;
    int serverSocket[2] = {-1, -1};  // end 0 ours (non-blocking), end 1 the server's output

    RudHandle* currentHandle = nullptr;
    RudHandle* previousHandle = nullptr;
    bool stopping = false;  // the server is being reported down (under handleLock)
};

extern HuxSettings huxSettings;
// Serialises the handle's replacement after a failed recovery against its
// use when the server is reported down.
extern pthread_mutex_t huxHandleLock;

#endif
