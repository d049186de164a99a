#ifndef SERVERS_ORK_SESSIONS_SESSIONUPDATEBOOK_H
#define SERVERS_ORK_SESSIONS_SESSIONUPDATEBOOK_H

#include "servers/ork/contracts/IVorContext.h"

#include <cstdint>
#include <map>

// A session's updates, numbered from 1 in the order the client sent them and
// kept for the session's life, so that each bound instance manager is
// brought up to date one update after the other. The session's lock guards it.
class SessionUpdateBook {
public:
    SessionUpdateBook() = default;
    SessionUpdateBook(const SessionUpdateBook&) = delete;
    SessionUpdateBook& operator=(const SessionUpdateBook&) = delete;

    // Keeps the update under the next number, which it returns.
    uint32_t add(const Ref<IVorContext>& context) {
        const uint32_t sequenceNumber = m_next++;
        m_updates[sequenceNumber] = context;
        return sequenceNumber;
    }
    // The number the next update gets: one above the last one's (1 before the first).
    uint32_t nextNumber() const { return m_next; }
    // False for a number it does not keep.
    bool find(uint32_t sequenceNumber, Ref<IVorContext>& context) const {
        const auto found = m_updates.find(sequenceNumber);
        if (found == m_updates.end()) return false;
        context = found->second;
        return true;
    }
    void clear() { m_updates.clear(); }

private:
    friend class SSNTestAccess;

    std::map<uint32_t, Ref<IVorContext>> m_updates;
    uint32_t m_next = 1;
};

#endif
