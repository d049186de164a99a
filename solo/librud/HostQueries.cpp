// The host table's answers to the API's host-information and host-type queries.
#include "solo/librud/HostMgr.h"

#include "solo/librud/RudLog.h"
#include "solo/librud/RudMemory.h"
#include "solo/librud/RudMessages.h"
#include "base/VorLogger.h"

#include <ace/INET_Addr.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {
VOR_LOGGER(hostQueriesLogger, "rud.api.stub.HostMgr")

bool sameAddress(const std::string& first, const std::string& second) {
    ACE_INET_Addr a, b;
    return a.set(static_cast<u_short>(0), first.c_str(), 1, AF_INET) == 0 &&
           b.set(static_cast<u_short>(0), second.c_str(), 1, AF_INET) == 0 && a.get_ip_address() == b.get_ip_address();
}
}  // namespace

int32_t HostMgr::getHostInfo(const rud_hostinfo_request* request, rud_hostinfo** hosts, char*** names) {
    if (!request || request->nhosts < 1 || !request->hosts || !request->hosts[0] || !hosts || !names) return 0;
    const std::string wanted = request->hosts[0];
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = table_.hosts.find(wanted);
    if (found == table_.hosts.end()) {
        for (auto entry = table_.hosts.begin(); entry != table_.hosts.end(); ++entry) {
            LOG4CXX_DEBUG(hostQueriesLogger(), "Hostname from map='" << entry->first << "'");
            if (sameAddress(wanted, entry->first)) {
                LOG4CXX_DEBUG(hostQueriesLogger(), "Host names are equal.");
                found = entry;
                break;
            }
            LOG4CXX_DEBUG(hostQueriesLogger(), "Host names are not equal. Going to compare next host.");
        }
    }
    if (found == table_.hosts.end()) {
        rud::logMessage(hostQueriesLogger(), log4cxx::Level::getError(), "HostMgr::getHostInfo", rud::MSG_HOST_UNKNOWN,
                        wanted.c_str());
        *names = nullptr;
        return 0;
    }
    rud_hostinfo* record = static_cast<rud_hostinfo*>(std::calloc(1, sizeof(rud_hostinfo)));
    rud_host_value* values = static_cast<rud_host_value*>(std::calloc(2, sizeof(rud_host_value)));
    char** attributeNames = static_cast<char**>(std::calloc(3, sizeof(char*)));
    if (!record || !values || !attributeNames) {
        std::free(record);
        std::free(values);
        std::free(attributeNames);
        *names = nullptr;
        return 0;
    }
    attributeNames[0] = rud::copyText("status");
    attributeNames[1] = rud::copyText("type");
    record->host = rud::copyText(wanted);
    record->word = 0;
    values[0].type = 5;
    values[0].value.wide = 0;
    values[1].type = RUD_TYPE_STRING;
    values[1].value.s = rud::copyText(found->second->getOsType());
    record->values = values;
    *hosts = record;
    *names = attributeNames;
    return 1;
}

int32_t HostMgr::getDefinedHostType(rud_hosttypes* types) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!types || table_.hosts.empty()) return -1;
    std::set<std::string> distinct;
    for (const auto& entry : table_.hosts) distinct.insert(entry.second->getOsType());
    char** list = static_cast<char**>(std::calloc(distinct.size() + 1, sizeof(char*)));
    if (!list) return -1;
    int32_t count = 0;
    for (const std::string& type : distinct) list[count++] = rud::copyText(type);
    types->types = list;
    types->count = count;
    return 0;
}

int32_t HostMgr::getHostGroupInfo(char** groups, void** infos) {
    static const char* const INTERNAL_GROUP = "InternalResourceGroup";
    if (!groups || !infos) return 0;
    bool asked = false;
    for (char** group = groups; *group && !asked; ++group) asked = std::strcmp(*group, INTERNAL_GROUP) == 0;
    if (!asked) return 0;
    std::string hosts;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (const auto& entry : table_.hosts) hosts += (hosts.empty() ? "" : " ") + entry.first;
    }
    // Allocated as the library's other records, so a caller frees it with free.
    rud_hostgroupinfo* record = static_cast<rud_hostgroupinfo*>(std::calloc(1, sizeof(rud_hostgroupinfo)));
    if (!record) return 0;
    record->name = rud::copyText(INTERNAL_GROUP);
    record->hosts = rud::copyText(hosts);
    *infos = record;
    return 1;
}
