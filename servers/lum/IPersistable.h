#ifndef SERVERS_LUM_IPERSISTABLE_H
#define SERVERS_LUM_IPERSISTABLE_H

#include <ace/CDR_Stream.h>
#include <ace/SString.h>

class ACE_Message_Block;

// One record of a persistent record map (VorPersistableMap): copyable,
// printable, and read and written in the CDR encoding. A map uses clone and
// the two stream forms; the block forms are for a record stored on its own.
class IPersistable {
public:
    virtual ~IPersistable() = default;

    // A new record with the same field values; the caller owns it.
    virtual IPersistable* clone() const = 0;
    // One line for logs.
    virtual ACE_CString toString() const = 0;
    // Reads the record from a block holding its own stream.
    virtual bool deserialize(const ACE_Message_Block* block) = 0;
    // Reads the fields from a stream positioned at them; false when the
    // stream ended or went bad on the way.
    virtual bool deserialize(ACE_InputCDR& in) = 0;
    // The record in a stream of its own (its first block; the caller
    // releases it), or null.
    virtual ACE_Message_Block* serialize() const = 0;
    // Appends the fields to the stream.
    virtual bool serialize(ACE_OutputCDR& out) const = 0;

    // A new empty record of the named type, owned by the caller. A name it
    // does not know is logged (0x8d00f622 [name]) and answers null, with the
    // error left as the thread's last error.
    static IPersistable* create(const ACE_CString& typeName);
};

#endif
