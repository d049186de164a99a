#ifndef RESOURCE_RUDCONSUMER_H
#define RESOURCE_RUDCONSUMER_H

#include "resource/IResReleaseCallback.h"
#include "resource/IResourceConsumer.h"
#include "resource/IXrmRes.h"
#include "base/Referable.h"
#include "solo/librud/rud.h"

#include <ace/SString.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <vector>

// What the resource manager keeps for one registered consumer: its
// allocation id, the orchestration handle it was registered on, the
// re-allocation it still wants, the slots it asked to give back (by release
// kind and host, each slot with the callback to tell), and the slots found
// again from an earlier run when it was registered.
//
// One reader-writer lock guards the state; while holding it the consumer
// calls only the log and the resources' dumps, never back into the manager.
class RUDConsumer : public Referable {
public:
    // Slot counts by host name (exact, case-sensitive order).
    typedef std::map<ACE_CString, int32_t> HostMap;
    // One callback entry (null ones included) per recorded slot, by host.
    typedef std::map<ACE_CString, std::vector<Ref<IResReleaseCallback>>> CallbackMap;

    // Release kinds, carried to the orchestration release call.
    enum ReleaseKind { REPLACE_WITHOUT_BLOCK = 0, RELEASE = 1, REPLACE_AND_BLOCK = 2 };

    // Recovers the first allocation of the registration replies (any may be
    // null): per host, live containers (started, running, unknown state) are
    // adopted up to the host's slot count and those beyond it are killed
    // with signal 7; slots left over become resources without a container.
    // Exactly one reclaim is netted against the allocation first and becomes
    // a release request of kind RELEASE.
    RUDConsumer(const Ref<IResourceConsumer>& resConsumer, rud_handle* rudHandle,
                const rud_allocreply_list* allocReplyList, const rud_container_reply* containerReply,
                const rud_reclaim_reply_list* reclaimReplyList);
    ~RUDConsumer() override;

    Ref<IResourceConsumer> getResConsumer() const { return m_resConsumer; }
    rud_handle* getRUDHandle() const { return m_rudHandle; }
    ACE_CString getAllocationId();
    void setAllocationId(const ACE_CString& allocationId);

    // A new count marks a re-allocation to send; the count already recorded changes nothing.
    void setReallocReq(int32_t count);
    // Clears the mark and gives the count, which stays.
    int32_t takeReallocReq();
    bool hasReallocReq();
    void setHasReallocReq(bool has);

    // Hands the recovered resources over (the consumer's list becomes empty)
    // and tells whether an allocation was recovered.
    void takeRecoveredResources(std::vector<Ref<IXrmRes>>& resources, bool& terminateOldContainers);

    // Drops every recorded release with its callbacks, which are told
    // nothing, and the re-allocation.
    void clearRequests();
    // Records one slot of the resource's host to give back; the callback may be null.
    void addReleaseReq(const Ref<IXrmRes>& resource, int32_t releaseKind, const Ref<IResReleaseCallback>& callback);
    // Takes the requests of one kind out; false, with the outputs untouched, when there are none.
    bool getReleaseReq(int32_t releaseKind, HostMap& hosts, CallbackMap& callbacks);
    // Puts requests (back) in: counts add up, callbacks go after those recorded.
    void mergeReleaseReqs(const HostMap& hosts, const CallbackMap& callbacks, int32_t releaseKind);

    // Writes the state to the log at the dump level (ResLog.h).
    virtual void dump(int level);

private:
    void recover(const rud_allocreply& allocation, int32_t allocationCount, const rud_container_reply* containerReply,
                 const rud_reclaim_reply_list* reclaimReplyList);
    // Nets the reclaim against the allocation's slot counts (one per host, in
    // the allocation's order): 0, or -1 for a reclaim of another allocation.
    int consolidateAllocationAndReclaim(const rud_allocreply& allocation, int32_t allocationCount,
                                        int32_t reclaimCount, const rud_reclaim_reply& reclaim,
                                        std::vector<int32_t>& slots);
    void recoverHost(const ACE_CString& consumerId, const ACE_CString& hostName, int32_t slots, const ACE_CString& osType,
                     float cpuFactor, const rud_container_reply* containerReply);

    Ref<IResourceConsumer> m_resConsumer;
    ACE_CString m_allocationId;
    rud_handle* m_rudHandle;
    std::atomic<int32_t> m_reallocReq;
    std::map<int32_t, HostMap> m_releaseReqs;
    std::map<int32_t, CallbackMap> m_releaseCallbacks;
    std::vector<Ref<IXrmRes>> m_recoveredResources;
    std::shared_mutex m_lock;
    bool m_terminateOldContainers;
    bool m_hasReallocReq;
};

#endif
