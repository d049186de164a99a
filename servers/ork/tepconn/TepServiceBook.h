#ifndef SERVERS_ORK_TEPCONN_TEPSERVICEBOOK_H
#define SERVERS_ORK_TEPCONN_TEPSERVICEBOOK_H

#include "base/TextUtil.h"

#include <ace/SString.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// The services allocated on an instance manager, by service name: the id
// the instance manager gave each, its process id and whether it is ready.
// It has no lock of its own: its connection object's lock guards it. An
// instance manager holds a few services, and every dispatch looks one up
// twice: a list in name order, searched by equal text, costs less than a
// map's ordered comparisons.
class TepServiceBook {
public:
    struct Service {
        ACE_CString serviceId;
        // Read from the answer's decimal text once, as it is set: every
        // dispatch asks for it. 0 when the answer carried none.
        int32_t servicePid = 0;
        bool service_ready_or_not = false;
    };

    TepServiceBook() = default;
    TepServiceBook(const TepServiceBook&) = delete;
    TepServiceBook& operator=(const TepServiceBook&) = delete;

    void set(const ACE_CString& serviceName, const Service& service) {
        if (Service* known = lookUp(serviceName)) {
            *known = service;
            return;
        }
        const auto at = std::lower_bound(m_services.begin(), m_services.end(), serviceName,
                                         [](const Entry& entry, const ACE_CString& name) { return entry.first < name; });
        m_services.emplace(at, serviceName, service);
    }
    // Null for a name not allocated.
    const Service* find(const ACE_CString& serviceName) const {
        return const_cast<TepServiceBook*>(this)->lookUp(serviceName);
    }
    // The process of the service with the id (the first such): false when none has it.
    bool setPid(const ACE_CString& serviceId, const ACE_CString& pid) {
        for (auto& entry : m_services)
            if (entry.second.serviceId == serviceId) {
                entry.second.servicePid = toLong(pid);
                return true;
            }
        return false;
    }
    // False for a name not allocated.
    bool setReady(const ACE_CString& serviceName, bool ready) {
        Service* found = lookUp(serviceName);
        if (!found) return false;
        found->service_ready_or_not = ready;
        return true;
    }

private:
    typedef std::pair<ACE_CString, Service> Entry;

    Service* lookUp(const ACE_CString& serviceName) {
        const size_t length = serviceName.length();
        for (Entry& entry : m_services)
            if (entry.first.length() == length && std::memcmp(entry.first.c_str(), serviceName.c_str(), length) == 0)
                return &entry.second;
        return nullptr;
    }

    // In name order, each name once.
    std::vector<Entry> m_services;
};

#endif
