#ifndef PROFILE_IPEREQUESTACCEPTOR_H
#define PROFILE_IPEREQUESTACCEPTOR_H

#include "profile/IPagable.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// A paging manager: one worker that carries out page reads, writes and
// removals of the objects queued with it, for the stores it owns. Each
// request queues the object at the back (true) or the front (false), sets
// the request id (0 queued, -1 refused) and wakes the worker; the result is
// 0, or a negative code. Nothing reports a request's outcome: the object is
// called back on the worker thread.
//
// The owner calls init, recover (per store with surviving handles), startup,
// then cleanup once; requests, preValidatePagingRequest and dump may come at
// any time. Requests still queued at cleanup are not carried out.
class IPERequestAcceptor : public virtual Referable {
public:
    virtual ~IPERequestAcceptor() = default;

    virtual int32_t requestRead(const Ref<IPagable>& item, int64_t& requestId, bool atBack) = 0;
    virtual int32_t requestWrite(const Ref<IPagable>& item, int64_t& requestId, bool atBack) = 0;
    virtual int32_t requestDelete(const Ref<IPagable>& item, int64_t& requestId, bool atBack) = 0;
    // Cancels nothing: logs and returns 0.
    virtual int32_t cancelRequest(int64_t requestId) = 0;
    // Whether size bytes fit the named store's whole usable space (not its
    // free space). 0, or 0x890088d4 for a store the manager does not have.
    virtual int32_t preValidatePagingRequest(const ACE_CString& storeName, uint32_t size, bool& fits) = 0;
    virtual void init() = 0;
    // Gives the named store the handles of the messages that survived the
    // last run. Throws for a store the manager does not have.
    virtual void recover(const ACE_CString& storeName, const std::vector<uint64_t>& handles) = 0;
    virtual int32_t startup() = 0;
    virtual void cleanup(bool removeFiles) = 0;
    virtual void dump() = 0;
};

#endif
