#ifndef ANK_INSTALL_HUX_RUD_BACKUP_H
#define ANK_INSTALL_HUX_RUD_BACKUP_H

// The recovery backup of a handle (C++ only): what the client knows of its
// allocations, their hosts and its containers, and the saved logon. Changed
// only by the event thread (dispatch and recovery).

#include "ank/base/containers/hash.h"
#include "ank/install/hux/rud/rud_handle.h"

#include <string>
#include <vector>

struct BackupHost {
    std::string name;
    int32_t slots = 0;
    int32_t state = 0;  // set by host-state events
};

struct BackupAlloc {
    std::string id;
    std::string owner;
    std::vector<BackupHost> hosts;
};

// The allocations that hold slots on one host.
struct BackupHostEntry {
    std::string name;
    std::vector<BackupAlloc*> allocs;
};

struct BackupContainer {
    std::string id;
    int32_t state = 0;
    std::string allocId;
};

struct RudBackup {
    HashTab* allocs = nullptr;      // id -> BackupAlloc*
    HashTab* hosts = nullptr;       // host name -> BackupHostEntry*
    HashTab* containers = nullptr;  // id -> BackupContainer*
    char* user = nullptr;
    char* password = nullptr;
};

// One item of a release notice (queued as event type -1).
struct ReleaseItem {
    std::string allocId;
    bool whole = false;
    std::vector<BackupHost> hosts;  // slots released per host (partial)
};
struct ReleaseNotice {
    std::vector<ReleaseItem> items;
};

// Updates of the backup.
void backupAddAlloc(RudBackup* backup, const char* id, const char* owner, int32_t hostCount,
                    const rud_hostslots_t* hosts);
void backupContainerState(RudBackup* backup, const char* id, int32_t state, const char* allocId);
void backupHostState(RudBackup* backup, const char* allocId, const char* host, int32_t state);
void backupRelease(RudBackup* backup, const ReleaseNotice* notice);
// Empties the three tables.
void backupClear(RudBackup* backup);

#endif
