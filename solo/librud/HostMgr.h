#ifndef SOLO_LIBRUD_HOSTMGR_H
#define SOLO_LIBRUD_HOSTMGR_H

#include "solo/librud/Host.h"
#include "solo/librud/rud.h"

#include <map>
#include <mutex>
#include <string>

// The process's host table, read from the resource file: agent hosts by
// host name (byte order) and service entries ("BAX", "LUM_ADMIN",
// "LUM_SDK", "WEBGUI") by type word. Of an agent line's two slot counts it
// keeps the one the requester's name selects. Every operation holds the
// table's recursive lock; host names "localhost" mean this machine.
class HostMgr {
public:
    typedef std::map<std::string, int32_t> SlotsByHost;

    static HostMgr* instance();

    // Reads the file again for the requester. Slots handed out stay handed
    // out (carried over by host name), every host is enabled again; a file
    // that cannot be opened or holds a rejected line leaves the table as it was.
    // An empty requester reads the hosts without slots (until a registration
    // reads the file for its requester).
    bool init(const std::string& requester, const std::string& path);
    // Whether a file has been read into the table.
    bool hasHosts();

    bool getHost(const std::string& hostName, Ref<Host>& host);
    // Null when the file has no entry of that type word.
    Ref<Host> getService(const std::string& typeWord);

    // Takes up to n slots, whole hosts first in name order, adds them to the
    // caller's totals and fills the reply; false when nothing was granted.
    bool allocateSlots(int32_t n, rud_allocreply* reply, SlotsByHost& totals);
    // Gives n slots back to the host; false only for an unknown host.
    bool reclaimSlots(const std::string& hostName, int32_t n);

    // 1 with one record for the request's first host ("status", "type"), or 0.
    int32_t getHostInfo(const rud_hostinfo_request* request, rud_hostinfo** hosts, char*** names);
    // 1 with one record for "InternalResourceGroup" when the asked groups
    // (ending with a null pointer) name it: the agent hosts' names in name
    // order, separated by single blanks. 0 for any other group, infos untouched.
    int32_t getHostGroupInfo(char** groups, void** infos);
    // 0 with the distinct OS types of the agent hosts, or -1 when there is none.
    int32_t getDefinedHostType(rud_hosttypes* types);

private:
    struct Table {
        std::map<std::string, Ref<Host>> hosts;
        std::map<std::string, Ref<Host>> services;
    };

    HostMgr() = default;
    bool parseAndCreateHost(const std::string& requester, const std::string& line, Ref<Host>& host);
    void addHost(Table& table, const Ref<Host>& host);
    void fillAllocReply(const SlotsByHost& grants, rud_allocreply* reply);
    void checkIsNumberOfTepConfigured();
    std::string realHostName(const std::string& hostName);

    std::recursive_mutex lock_;
    Table table_;
    std::string localHostName_;
};

#endif
