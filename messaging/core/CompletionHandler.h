#ifndef MESSAGING_COMPLETIONHANDLER_H
#define MESSAGING_COMPLETIONHANDLER_H

#include <cstdint>

class ACE_Message_Block;

namespace tranzo {

class Channel;

// What channels, acceptors and connectors report to their users. Every call
// runs on a driver worker thread. Implementations are counted: whoever holds
// a handler holds a reference taken with reference().
class CompletionHandler {
public:
    // An acceptor's new channel (code 0, the peer's name), or a failed
    // connection or the end of accepting (code not 0, no channel). A handler
    // that keeps the channel takes a reference on it inside the call.
    virtual void accept_CB(int32_t code, const char* peerName, Channel* channel) = 0;
    // The outcome of a connect: 0 and the peer's name, or a failure code.
    virtual void connect_CB(int32_t code, const char* peerName, Channel* channel) = 0;
    // A message of a type bound to this handler (code 0; the body is now the
    // handler's to release), or the channel closed (code not 0, no body).
    virtual void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, Channel* channel) = 0;
    // A message given to send was written (0) or failed; act is the sender's.
    virtual void send_CB(void* act, int32_t code, Channel* channel) = 0;
    // Adds a reference and returns the handler.
    virtual CompletionHandler* reference() = 0;
    // Drops a reference; the handler deletes itself when none is left.
    virtual int release() = 0;

protected:
    virtual ~CompletionHandler() = default;
};

}  // namespace tranzo

#endif
