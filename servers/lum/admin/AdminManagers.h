#ifndef SERVERS_LUM_ADMINMANAGERS_H
#define SERVERS_LUM_ADMINMANAGERS_H

class IConfig;
class IOrkManager;
class ISecurity;
class LumAdminConnectionLoop;

// The managers an administration command works with, handed to it when it is
// made (none owned: the administration manager keeps them for the process).
struct AdminManagers {
    IConfig* config = nullptr;
    // None: the process's security manager.
    ISecurity* security = nullptr;
    IOrkManager* orkManager = nullptr;
    // The loop that writes the answers (none: the worker writes them).
    LumAdminConnectionLoop* connectionLoop = nullptr;
};

#endif
