#ifndef SERVERS_ORK_TEPCONN_TEPSERVICEBOOK_H
#define SERVERS_ORK_TEPCONN_TEPSERVICEBOOK_H

#include "base/TextUtil.h"

#include <ace/SString.h>

#include <map>

// The services allocated on an instance manager, by service name: the id
// the instance manager gave each, its process id and whether it is ready.
// It has no lock of its own: its connection object's lock guards it.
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

    void set(const ACE_CString& serviceName, const Service& service) { m_services[serviceName] = service; }
    // Null for a name not allocated.
    const Service* find(const ACE_CString& serviceName) const {
        const auto found = m_services.find(serviceName);
        return found == m_services.end() ? nullptr : &found->second;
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
        const auto found = m_services.find(serviceName);
        if (found == m_services.end()) return false;
        found->second.service_ready_or_not = ready;
        return true;
    }

private:
    std::map<ACE_CString, Service> m_services;
};

#endif
