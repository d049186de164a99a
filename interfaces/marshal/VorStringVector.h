#ifndef INTERFACES_VORSTRINGVECTOR_H
#define INTERFACES_VORSTRINGVECTOR_H

#include "interfaces/marshal/WireRecords.h"

#include <ace/CDR_Stream.h>
#include <ace/SString.h>

#include <vector>

// An ordered list of texts carried as one argument (the session manager's
// attribute texts). Duplicates and empty texts are ordinary elements.
struct VorStringVector : std::vector<ACE_CString> {};

// The count as a ulong, then each text; returns the stream's good bit.
bool operator<<(ACE_OutputCDR& out, const VorStringVector& texts);
// A count of 0 leaves the target as it is, so an empty vector arrives as
// null. Otherwise a new vector is read into the target; when a text cannot
// be read the vector is deleted and the target set to null (errno ENOMEM
// when memory ran out). True when everything was read.
bool operator>>(ACE_InputCDR& in, VorStringVector*& texts);
// Null allowed.
void deleteStringVector(VorStringVector* texts);

template <>
struct corvCDRMarshal::WireRecord<VorStringVector>
    : corvCDRMarshal::ReferencedRecord<VorStringVector, deleteStringVector> {};

#endif
