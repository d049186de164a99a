#ifndef SERVERS_TEP_DAEMON_SERLSERVICEEVENT_H
#define SERVERS_TEP_DAEMON_SERLSERVICEEVENT_H

#include <cstdint>

class ACE_Message_Block;

// One request sent to a service process, as a replay log record keeps it:
// the version and op code of its instance-protocol header, the record's
// event value (1 written when sent, 2 kept and written later) and the
// message exactly as sent. Events form chains through next; destroying the
// first destroys the rest.
class SerlServiceEvent {
public:
    static const int32_t EVENT_SENT = 1;
    static const int32_t EVENT_KEPT = 2;

    // Takes a new reference to the message; the sender keeps its own.
    SerlServiceEvent(int32_t version, int32_t opCode, int32_t event, const ACE_Message_Block* message);
    virtual ~SerlServiceEvent();
    SerlServiceEvent(const SerlServiceEvent&) = delete;
    SerlServiceEvent& operator=(const SerlServiceEvent&) = delete;

    // Attaches the event (taken over) behind the last one of this chain.
    void append(SerlServiceEvent* event);

    int32_t getVersion() const { return version_; }
    int32_t getOpCode() const { return opCode_; }
    int32_t getEvent() const { return event_; }
    void setEvent(int32_t event) { event_ = event; }
    const ACE_Message_Block* getMessage() const { return message_; }
    const SerlServiceEvent* getNext() const { return next_; }

private:
    int32_t version_;
    int32_t opCode_;
    int32_t event_;
    ACE_Message_Block* message_;
    SerlServiceEvent* next_ = nullptr;
};

#endif
