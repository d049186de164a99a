#ifndef SERVERS_ORK_ARM_SESSIONTABLE_H
#define SERVERS_ORK_ARM_SESSIONTABLE_H

#include "servers/ork/arm/StateLock.h"
#include "servers/ork/contracts/ISSN.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <vector>

// The resource manager's sessions by id. An entry is emptied, not erased,
// when the manager goes out of service. Entry, removal and emptying hold the
// table's lock for writing, every look for reading; the manager's state
// lock, when held, is taken first. Errors name the application.
class SessionTable {
public:
    explicit SessionTable(const ACE_CString& application) : m_application(application) {}
    SessionTable(const SessionTable&) = delete;
    SessionTable& operator=(const SessionTable&) = delete;

    // Raises 0x89007d14 for id 0 (without taking the lock), 0x89007d09 for
    // an absent id and 0x89007d18 for an emptied entry.
    Ref<ISSN> find(uint32_t sessionId);
    // Raises 0x89007d18 for a null session and 0x89007d0a for an id already held.
    void add(const Ref<ISSN>& session);
    // Raises 0x89007d09 (id, application) for an absent id. The table's
    // reference goes outside the lock: the last one may run the session's destructor.
    void remove(uint32_t sessionId);
    // Every entry in id order, emptied ones included.
    std::vector<Ref<ISSN>> all();
    // Every entry in id order; raises 0x89007d18 for an emptied one.
    std::vector<Ref<ISSN>> present();
    // The sessions the test holds for, in id order, chosen under the lock.
    template <class Test>
    std::vector<Ref<ISSN>> chosen(Test test) {
        std::vector<Ref<ISSN>> sessions;
        StateReadHold hold(m_lock);
        for (const auto& entry : m_sessions)
            if (entry.second && test(entry.second)) sessions.push_back(entry.second);
        return sessions;
    }
    size_t size();
    // Empties every entry (the way out of service).
    void emptyEntries();
    // Returns once every operation that holds the lock has ended.
    void waitForOperations();

private:
    friend class ARMTestAccess;

    const ACE_CString m_application;
    std::map<uint32_t, Ref<ISSN>> m_sessions;
    StateLock m_lock;
};

#endif
