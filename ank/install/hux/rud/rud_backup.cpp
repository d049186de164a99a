// The recovery backup: allocations with their hosts and host states, the
// host index, containers, and the saved logon.
#include "ank/install/hux/rud/rud_backup.h"

#include <syslog.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

void freeAlloc(void* value) { delete static_cast<BackupAlloc*>(value); }
void freeHostEntry(void* value) { delete static_cast<BackupHostEntry*>(value); }
void freeContainer(void* value) { delete static_cast<BackupContainer*>(value); }

void zeroFree(char*& text) {
    if (!text) return;
    std::memset(text, 0, std::strlen(text));
    std::free(text);
    text = nullptr;
}

BackupHostEntry* hostEntry(RudBackup* backup, const std::string& name) {
    auto* entry = static_cast<BackupHostEntry*>(hashTabLookup_(backup->hosts, name.c_str()));
    if (!entry) {
        entry = new BackupHostEntry;
        entry->name = name;
        hashTabInsert_(backup->hosts, name.c_str(), entry);
    }
    return entry;
}

// Drops the allocation from a host's list, and the host when its list ends.
void unlinkHost(RudBackup* backup, const std::string& host, BackupAlloc* alloc) {
    auto* entry = static_cast<BackupHostEntry*>(hashTabLookup_(backup->hosts, host.c_str()));
    if (!entry) return;
    entry->allocs.erase(std::remove(entry->allocs.begin(), entry->allocs.end(), alloc), entry->allocs.end());
    if (entry->allocs.empty()) delete static_cast<BackupHostEntry*>(hashTabRemove_(backup->hosts, host.c_str()));
}

void removeAlloc(RudBackup* backup, BackupAlloc* alloc) {
    for (const BackupHost& host : alloc->hosts) unlinkHost(backup, host.name, alloc);
    hashTabRemove_(backup->allocs, alloc->id.c_str());
    delete alloc;
}

void clearTable(HashTab* table, void (*release)(void*)) {
    while (void* value = hashTabPop_(table)) release(value);
}

}  // namespace

RudBackup* rudBackupNew_() {
    RudBackup* backup = new (std::nothrow) RudBackup;
    if (!backup) return nullptr;
    backup->allocs = hashTabCreate_(17);
    backup->hosts = hashTabCreate_(17);
    backup->containers = hashTabCreate_(17);
    if (!backup->allocs || !backup->hosts || !backup->containers) {
        rudBackupFree_(backup);
        return nullptr;
    }
    return backup;
}

void backupClear(RudBackup* backup) {
    clearTable(backup->allocs, freeAlloc);
    clearTable(backup->hosts, freeHostEntry);
    clearTable(backup->containers, freeContainer);
}

void rudBackupFree_(RudBackup* backup) {
    if (!backup) return;
    if (backup->allocs) hashTabFree_(backup->allocs, freeAlloc);
    if (backup->hosts) hashTabFree_(backup->hosts, freeHostEntry);
    if (backup->containers) hashTabFree_(backup->containers, freeContainer);
    zeroFree(backup->user);
    zeroFree(backup->password);
    delete backup;
}

void rudBackupSetLogon_(RudBackup* backup, const char* user, const char* password) {
    zeroFree(backup->user);
    zeroFree(backup->password);
    if (user) backup->user = strdup(user);
    if (password) backup->password = strdup(password);
}

const char* rudBackupUser_(RudBackup* backup) { return backup->user; }
const char* rudBackupPassword_(RudBackup* backup) { return backup->password; }
void rudBackupForgetPassword_(RudBackup* backup) { zeroFree(backup->password); }

void backupAddAlloc(RudBackup* backup, const char* id, const char* owner, int32_t hostCount,
                    const rud_hostslots_t* hosts) {
    if (!id) return;
    auto* alloc = static_cast<BackupAlloc*>(hashTabLookup_(backup->allocs, id));
    if (!alloc) {
        alloc = new BackupAlloc;
        alloc->id = id;
        alloc->owner = owner ? owner : "";
        hashTabInsert_(backup->allocs, id, alloc);
    }
    for (int32_t i = 0; hosts && i < hostCount; ++i) {
        const std::string name = hosts[i].hostName ? hosts[i].hostName : "";
        auto held = std::find_if(alloc->hosts.begin(), alloc->hosts.end(),
                                 [&](const BackupHost& host) { return host.name == name; });
        if (held != alloc->hosts.end()) {
            held->slots += hosts[i].slots;
            continue;
        }
        alloc->hosts.push_back(BackupHost{name, hosts[i].slots, 0});
        hostEntry(backup, name)->allocs.push_back(alloc);
    }
}

void backupContainerState(RudBackup* backup, const char* id, int32_t state, const char* allocId) {
    if (!id) return;
    auto* container = static_cast<BackupContainer*>(hashTabLookup_(backup->containers, id));
    if (state == 0) {
        if (container) delete static_cast<BackupContainer*>(hashTabRemove_(backup->containers, id));
        return;
    }
    if (!container) {
        if (rud_logclass & RUD_LC_EVENT && rud_logclass & RUD_LC_RECOVER)
            rud_logMessage(LOG_DEBUG, "%s: create container %s new state %d", "containerStateChgBackup", id, state);
        container = new BackupContainer;
        container->id = id;
        container->allocId = allocId ? allocId : "";
        hashTabInsert_(backup->containers, id, container);
    }
    container->state = state;
}

void backupHostState(RudBackup* backup, const char* allocId, const char* host, int32_t state) {
    auto* alloc = allocId ? static_cast<BackupAlloc*>(hashTabLookup_(backup->allocs, allocId)) : nullptr;
    if (!alloc) {
        if (rud_logclass & RUD_LC_EVENT && rud_logclass & RUD_LC_RECOVER)
            rud_logMessage(LOG_ERR, "%s: failed search allocations for alloc %s", "hostStateChgBackup",
                           allocId ? allocId : "");
        return;
    }
    for (BackupHost& held : alloc->hosts)
        if (host && held.name == host) held.state = state;
}

void backupRelease(RudBackup* backup, const ReleaseNotice* notice) {
    for (const ReleaseItem& item : notice->items) {
        auto* alloc = static_cast<BackupAlloc*>(hashTabLookup_(backup->allocs, item.allocId.c_str()));
        if (!alloc) continue;
        if (item.whole) {
            removeAlloc(backup, alloc);
            continue;
        }
        for (const BackupHost& released : item.hosts) {
            // Searched from the last, as hosts are appended.
            for (size_t i = alloc->hosts.size(); i-- > 0;) {
                if (alloc->hosts[i].name != released.name) continue;
                if (released.slots < alloc->hosts[i].slots) {
                    alloc->hosts[i].slots -= released.slots;
                } else {
                    alloc->hosts.erase(alloc->hosts.begin() + static_cast<long>(i));
                    unlinkHost(backup, released.name, alloc);
                }
                break;
            }
        }
        if (alloc->hosts.empty()) removeAlloc(backup, alloc);
    }
}
