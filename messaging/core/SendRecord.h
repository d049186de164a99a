#ifndef MESSAGING_SENDRECORD_H
#define MESSAGING_SENDRECORD_H

#include "messaging/core/Protocol.h"

namespace tranzo {

class Channel;
class CompletionHandler;

// What one frame's send holds until its send_CB: whom to tell, the caller's
// act and the frame's header bytes. A kept send (Channel::sendKept) holds it
// in its caller's memory (a proxy's call), so that the send allocates
// nothing of its own; from sendKept's 0 until the handler's send_CB it is
// the channel's, and its caller neither reads nor changes it.
class SendRecord {
public:
    SendRecord() = default;
    SendRecord(const SendRecord&) = delete;
    SendRecord& operator=(const SendRecord&) = delete;

    // Whether the first block of the bodies sent with this record keeps
    // Protocol::HEADER_SIZE bytes of its own in front of its first byte. The
    // channel then writes the header there and the frame leaves as one piece
    // with the body's start: one entry less in the write, and no line of
    // its own for the writer to bring over.
    void setHeaderRoom(bool room) { headerRoom_ = room; }

protected:
    // The channel's own record of a send whose body it holds.
    explicit SendRecord(bool kept) : kept_(kept) {}

private:
    friend class Channel;

    CompletionHandler* handler_ = nullptr;  // one reference while the send goes on
    void* act_ = nullptr;
    bool kept_ = true;  // false: the channel's own, deleted after send_CB
    bool headerRoom_ = false;
    alignas(8) char header_[Protocol::HEADER_SIZE];
};

}  // namespace tranzo

#endif
