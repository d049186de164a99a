#ifndef MESSAGING_CALL_H
#define MESSAGING_CALL_H

#include "common/memory/RecyclingAllocator.h"
#include "messaging/core/SendRecord.h"

#include <ace/SString.h>

#include <cstddef>
#include <new>

class ACE_Message_Block;

namespace tranzo {

class CallCompletion;
class Proxy;

// One invocation of one remote method, named by the method ("registerORK").
// It travels as one message whose type is the proxy's name, "::" and this
// name, and whose body is the marshalled arguments. The generated call
// classes supply cloning, the body and its reading.
// A call is made and freed once per message, often on two threads (the
// sender's and the worker that sees it written): its memory is recycled.
class Call : public RecycledMemory {
public:
    explicit Call(const char* name);
    virtual ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    const ACE_CString& getName() const { return name_; }

    // A new call of the same class without arguments: the per-message copy
    // of a prototype. Null (errno ENOMEM) when memory ran out.
    virtual Call* clone() const = 0;
    // The marshalled body to send (it belongs to the call); null when the
    // call was never marshalled.
    virtual const ACE_Message_Block* getMessageBlock() const = 0;
    // Reads the arguments from a received body: 0 on success, anything else
    // is a failure.
    virtual int unmarshal(const ACE_Message_Block* body) = 0;

protected:
    // For a name that lives as long as the program (a method's name
    // literal): referenced, not copied, so making a call allocates no name.
    struct StaticName {};
    // In line, so that a literal's length is counted where it is compiled.
    Call(const char* name, StaticName)
        : name_(name ? name : "", nullptr, false), staticName_(name != nullptr), sendCompletion_(nullptr) {}

    // The record of the call's frame, for a call that tells how its body is laid out.
    SendRecord& sendRecord() { return sendRecord_; }

private:
    friend class Proxy;

    ACE_CString name_;
    // The name's text is a literal: its address alone tells it from others.
    bool staticName_;
    // While a proxy's send owns the call: the completion to notify (one
    // reference) and the frame's record, so the send needs no context of
    // its own.
    CallCompletion* sendCompletion_;
    // The channel's record of the call's frame while it is sent.
    SendRecord sendRecord_;
};

}  // namespace tranzo

#endif
