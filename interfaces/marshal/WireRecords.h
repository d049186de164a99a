#ifndef INTERFACES_WIRERECORDS_H
#define INTERFACES_WIRERECORDS_H

#include "interfaces/marshal/ArgumentKinds.h"
#include "messaging/wire/VorTypes.h"

// How the common wire types travel as arguments held by pointer: with their
// own CDR writers and readers, and freed as each type is freed.
namespace corvCDRMarshal {

template <class T>
void deleteRecord(T* record) {
    delete record;
}

// A record written and read with its own pointer operators.
template <class T, void (*Destroy)(T*) = deleteRecord<T>>
struct StreamedRecord {
    static bool write(ACE_OutputCDR& out, const T* record) { return out << record; }
    static bool read(ACE_InputCDR& in, T*& record) { return in >> record; }
    static void destroy(T* record) { Destroy(record); }
};

// A record whose writer takes a reference: a null one cannot be written.
template <class T, void (*Destroy)(T*) = deleteRecord<T>>
struct ReferencedRecord : StreamedRecord<T, Destroy> {
    static bool write(ACE_OutputCDR& out, const T* record) { return record != nullptr && (out << *record); }
};

inline void releaseBlock(ACE_Message_Block* block) {
    if (block) block->release();
}

// The writers of the records marked gapFree pad with zeros themselves
// (through cdrwrites), so their bodies need no zero-filled first buffer.

// The error object: a null one travels as the code 0 and arrives as null.
template <>
struct WireRecord<IVorErrorInfo> : StreamedRecord<IVorErrorInfo> {
    static const bool gapFree = true;
};
// A data block arrives in a new plain message block.
template <>
struct WireRecord<ACE_Message_Block> : ReferencedRecord<ACE_Message_Block, releaseBlock> {
    static const bool gapFree = true;
};
template <>
struct WireRecord<VorVersion> : ReferencedRecord<VorVersion> {};
template <>
struct WireRecord<VorActionsInfo> : StreamedRecord<VorActionsInfo> {
    static const bool gapFree = true;
};
// A 32-bit unsigned number held by pointer.
template <>
struct WireRecord<uint32_t> : StreamedRecord<uint32_t> {
    static bool write(ACE_OutputCDR& out, const uint32_t* number) { return number != nullptr && (out << number); }
};
template <>
struct WireRecord<TaskInputVector> : StreamedRecord<TaskInputVector, deleteTaskInputs> {
    static const bool gapFree = true;
};
template <>
struct WireRecord<TaskOutputVector> : StreamedRecord<TaskOutputVector, deleteTaskOutputItems> {
    static const bool gapFree = true;
};
template <>
struct WireRecord<AllocResultVector> : StreamedRecord<AllocResultVector, deleteAllocResults> {};
template <>
struct WireRecord<TextPairVector> : StreamedRecord<TextPairVector, deleteTextPairs> {};
template <>
struct WireRecord<TextList> : StreamedRecord<TextList, deleteTextList> {};
template <>
struct WireRecord<TaskIdList> : StreamedRecord<TaskIdList> {
    static const bool gapFree = true;
};
template <>
struct WireRecord<TextTriple> : StreamedRecord<TextTriple, deleteTextTriple> {};

}  // namespace corvCDRMarshal

#endif
