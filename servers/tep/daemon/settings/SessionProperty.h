#ifndef SERVERS_TEP_DAEMON_SESSIONPROPERTY_H
#define SERVERS_TEP_DAEMON_SESSIONPROPERTY_H

#include <cstdint>
#include <vector>

class ACE_Message_Block;

// The session bound to a service instance: its id, its common data and the
// common-data updates accepted since, numbered 1, 2, ... without gaps. The
// property owns every block it holds. Used by its broker's thread only.
namespace tep {

class SessionProperty {
public:
    explicit SessionProperty(int32_t sessionId);
    virtual ~SessionProperty();
    SessionProperty(const SessionProperty&) = delete;
    SessionProperty& operator=(const SessionProperty&) = delete;

    int32_t getSessionId() const { return sessionId_; }
    void setSessionId(int32_t sessionId) { sessionId_ = sessionId; }

    // Takes the block over, releasing the one held before.
    void setCommonData(ACE_Message_Block* block);
    ACE_Message_Block* getCommonData() const { return commonData_; }

    // Accepts update n only when it is the next number (updateCount + 1);
    // any other is logged and released. Either way n becomes lastReceivedUpdate.
    void updateCommonData(ACE_Message_Block* block, uint32_t n);
    // Update n (from 1), kept by the property; null for 0 or beyond updateCount.
    ACE_Message_Block* getCommonDataUpdate(uint32_t n) const;
    uint32_t getUpdateCount() const { return updateCount_; }
    uint32_t getLastReceivedUpdate() const { return lastReceivedUpdate_; }

    // Releases the common data and every update; both numbers become 0.
    void clear();

private:
    int32_t sessionId_;
    ACE_Message_Block* commonData_ = nullptr;
    uint32_t updateCount_ = 0;
    uint32_t lastReceivedUpdate_ = 0;
    std::vector<ACE_Message_Block*> updates_;
};

}  // namespace tep

#endif
