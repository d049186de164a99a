#ifndef COMMON_IPERSISTABLE_H
#define COMMON_IPERSISTABLE_H

#include "base/Referable.h"

#include <ace/SString.h>

class ACE_InputCDR;
class ACE_Message_Block;
class ACE_OutputCDR;

// A small state record that its owner keeps in a file (through VorPersister)
// and reads back after a restart. Each record type decides which of the two
// encodings (a whole message block, or a part of a CDR stream) it supports;
// the other forms do nothing.
class IPersistable : public virtual Referable {
public:
    ~IPersistable() override = default;

    // A new record of the same kind holding the same value.
    virtual IPersistable* clone() const = 0;
    virtual ACE_CString toString() const = 0;
    // Reads the record from a whole block; true when it was accepted.
    virtual bool deserialize(const ACE_Message_Block* record) = 0;
    virtual bool deserialize(ACE_InputCDR& input) = 0;
    // The record as a block owned by the record (valid until its next serialize), or null.
    virtual ACE_Message_Block* serialize() = 0;
    virtual bool serialize(ACE_OutputCDR& output) = 0;

    // A new empty record of the named type, for a record map reading its
    // file; the caller owns it. A name it does not know is logged (0x8d00f622
    // [name]) and answers null. Defined with the record types it knows, by
    // the library that keeps such maps (the director's).
    static IPersistable* create(const ACE_CString& typeName);
};

#endif
