#ifndef KELODEPLOY_SESSIONLIST_H
#define KELODEPLOY_SESSIONLIST_H

#include <cstdint>
#include <map>
#include <mutex>

namespace RepositoryServiceStub {
class RepositoryService;
}

namespace kelodeploy {

// The process's open sessions: each id (1, 2, ..., never reused) maps to
// its connected, logged-on repository client; a closed id stays with none.
// Made on first use and kept until the process ends.
class SessionList {
public:
    static SessionList& instance();

    // The new id; 0 for a null client.
    int32_t addSession(RepositoryServiceStub::RepositoryService* client);
    // The client, or null for an unknown or closed id. No reference is
    // taken: the session must not be closed while a call on it runs.
    RepositoryServiceStub::RepositoryService* getSession(int32_t id);
    // Destroys the client (disconnecting it); an unknown or closed id is ignored.
    void removeSession(int32_t id);

private:
    SessionList() = default;
    std::recursive_mutex lock_;
    std::map<int32_t, RepositoryServiceStub::RepositoryService*> sessions_;
    int32_t lastId_ = 0;
};

}  // namespace kelodeploy

#endif
