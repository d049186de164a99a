// The host index table: a hash table of host records plus an index list.

#include "ank/base/hosts/hosttable.h"

#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_log.h"

#include <cstdlib>
#include <cstring>

namespace {

struct IndexNode {
    int index;
    char* hostName;
    IndexNode* next;
};

hTab g_table;
bool g_tableMade = false;
IndexNode* g_indexList = nullptr;
hostListEntry g_listed[HOST_TABLE_MAX_LISTED];
char* g_names[HOST_TABLE_MAX_LISTED + 1];

hTab* table() {
    if (!g_tableMade) {
        h_createTab_(&g_table, 0);
        g_tableMade = true;
    }
    return &g_table;
}

// The table entry of the host's canonical name; unresolvable names are unknown.
hEnt* findEntry(const char* hostName) {
    if (!hostName) return nullptr;
    char canonical[1025];
    if (!ns_getHostNameByName_(hostName, canonical, sizeof(canonical))) return nullptr;
    return h_findEnt_(table(), canonical);
}

}  // namespace

extern "C" hTab* hostTableInit_(void) { return table(); }

extern "C" void hostIndexListReset_(void) { g_indexList = nullptr; }

extern "C" void hostIndex_(char* hostName, int index) {
    IndexNode* node = static_cast<IndexNode*>(std::malloc(sizeof(IndexNode)));
    if (!node) {
        logMessage_(LOG_ERR, "hostIndex_ : malloc HostSock failed");
        std::exit(-1);
    }
    node->index = index;
    node->hostName = hostName;
    node->next = g_indexList;
    g_indexList = node;
}

extern "C" int hostTableSet_(const char* hostName, int index, int second, int third) {
    if (!hostName) return 0;
    int isNew = 0;
    hEnt* entry = h_addEnt_(table(), hostName, &isNew);
    if (!entry) return 0;
    hostRecord* record = static_cast<hostRecord*>(entry->hData);
    if (!record) {
        record = static_cast<hostRecord*>(std::malloc(sizeof(hostRecord)));
        if (!record) {
            h_removeEnt_(table(), entry);
            return 0;
        }
        *record = {-1, -1, -1};
        entry->hData = record;
    }
    if (index != -1) {
        record->index = index;
        hostIndex_(entry->keyname, index);
    }
    if (second != -1) record->second = second;
    if (third >= 0) record->third = third;
    return 0;
}

extern "C" int hostIndexRemove_(int index) {
    for (IndexNode** link = &g_indexList; *link; link = &(*link)->next) {
        if ((*link)->index != index) continue;
        IndexNode* gone = *link;
        *link = gone->next;
        std::free(gone);
        return 0;
    }
    return -1;
}

extern "C" int hostNameOfIndex_(int index, char* buffer) {
    for (IndexNode* node = g_indexList; node; node = node->next) {
        if (node->index == index && node->hostName) {
            if (buffer) std::strcpy(buffer, node->hostName);
            return 0;
        }
    }
    if (buffer) std::strcpy(buffer, "QRT_HOST_NULL");
    return -1;
}

extern "C" hostRecord* hostTableFind_(const char* hostName) {
    hEnt* entry = findEntry(hostName);
    return entry ? static_cast<hostRecord*>(entry->hData) : nullptr;
}

extern "C" int hostTableGet2_(const char* hostName, int pair[2]) {
    hostRecord* record = hostTableFind_(hostName);
    if (!record || !pair) return 0;
    pair[0] = record->index;
    pair[1] = record->second;
    return 1;
}

extern "C" int hostTableGet3_(const char* hostName) {
    hostRecord* record = hostTableFind_(hostName);
    return record ? record->third : -1;
}

extern "C" hostRecord* hostTableSet3_(const char* hostName, int value) {
    hostRecord* record = hostTableFind_(hostName);
    if (record) record->third = value;
    return record;
}

extern "C" int hostTableHas_(const char* hostName) { return hostTableFind_(hostName) ? 1 : 0; }

extern "C" int hostTableRemove_(const char* hostName) {
    hEnt* entry = findEntry(hostName);
    if (!entry || !entry->hData) return -1;
    int index = static_cast<hostRecord*>(entry->hData)->index;
    hostIndexRemove_(index);
    h_deleteEnt_(table(), entry);
    return index;
}

extern "C" int hostTableList_(hostListEntry** list) {
    int count = 0;
    sTab cursor;
    for (hEnt* e = h_iterFirst_(table(), &cursor); e && count < HOST_TABLE_MAX_LISTED; e = h_iterNext_(&cursor)) {
        const hostRecord* record = static_cast<const hostRecord*>(e->hData);
        g_listed[count].hostName = e->keyname;
        g_listed[count].index = record ? record->index : -1;
        g_listed[count].second = record ? record->second : -1;
        ++count;
    }
    if (list) *list = g_listed;
    return count;
}

extern "C" char** hostTableNames_(void) {
    int count = 0;
    sTab cursor;
    for (hEnt* e = h_iterFirst_(table(), &cursor); e && count < HOST_TABLE_MAX_LISTED; e = h_iterNext_(&cursor))
        g_names[count++] = e->keyname;
    g_names[count] = nullptr;
    return g_names;
}
