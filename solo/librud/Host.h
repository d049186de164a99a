#ifndef SOLO_LIBRUD_HOST_H
#define SOLO_LIBRUD_HOST_H

#include "base/Referable.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// One line of the resource file in the host table: an agent host with its
// slot counts, or a service entry. Its counters are guarded by the host
// table's lock.
class Host : public virtual Referable {
public:
    Host(const std::string& typeWord, const std::string& hostName, int32_t port, const std::string& extraText,
         const std::string& osType, int32_t totalSlots, float cpuFactor);

    // Grants the smaller of requested and free slots; false when requested is
    // below 1, no slot is free or the host is disabled.
    bool allocateSlots(int32_t requested, int32_t& granted);
    // Gives n slots back; false (counters changed all the same) when that
    // leaves allocated slots below 0 or free slots above the total.
    bool reclaimSlots(int32_t n);
    // Slots that were handed out before the table was read again stay handed out.
    void carryAllocatedSlots(int32_t allocated);

    bool isAgent() const { return typeWord_.compare(0, 5, "AGENT") == 0; }
    bool isIdle() const { return freeSlots_ == totalSlots_; }
    bool isEnabled() const { return enabled_; }
    // Passed over by allocations and refused by commands until the table is
    // read again or enable is called; true when this call changed the state.
    bool disable(const std::string& reason);
    bool enable();
    // Why the host was disabled; empty while it is enabled.
    std::string unavailableReason() const;

    const std::string& getExtraText() const { return extraText_; }
    const std::string& getHostName() const { return hostName_; }
    const std::string& getOsType() const { return osType_; }
    const std::string& getTypeWord() const { return typeWord_; }
    int32_t getPort() const { return port_; }
    int32_t getTotalSlots() const { return totalSlots_; }
    int32_t getFreeSlots() const { return freeSlots_; }
    int32_t getAllocatedSlots() const { return allocatedSlots_; }
    float getCpuFactor() const { return cpuFactor_; }

private:
    std::string extraText_;
    std::string hostName_;
    std::string osType_;
    int32_t port_;
    int32_t totalSlots_;
    int32_t freeSlots_;
    int32_t allocatedSlots_;
    float cpuFactor_;
    // Cleared by a caller that failed to reach the agent, outside the table's lock.
    std::atomic<bool> enabled_;
    mutable std::mutex reasonLock_;
    std::string reason_;
    std::string typeWord_;
};

#endif
