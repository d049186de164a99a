#ifndef INTERFACES_TASKTERMINATERESULT_H
#define INTERFACES_TASKTERMINATERESULT_H

#include "interfaces/marshal/WireRecords.h"

#include <ace/CDR_Stream.h>
#include <ace/SString.h>

#include <cstdint>
#include <vector>

// The outcome of terminating one task (the answer of terminateTaskResp).
struct TaskTerminateResult {
    uint32_t taskId = 0;
    int32_t result = 0;
    ACE_CString message;
};

// Owns its elements and never holds null.
struct TaskTerminateResultVector : std::vector<TaskTerminateResult*> {};

// The count (ulong), then per element the task id (ulong), the result
// (long) and the message (text); false at the first failed write.
bool operator<<(ACE_OutputCDR& out, const TaskTerminateResultVector& results);
// A count of 0 leaves the target as it is, so an empty vector arrives as
// null. When an element cannot be read the whole vector is freed and the
// target set to null; when memory for an element runs out (errno ENOMEM)
// the elements read so far stay in the target. True when everything was read.
bool operator>>(ACE_InputCDR& in, TaskTerminateResultVector*& results);
// Deletes every element, then the vector; null allowed.
void deleteTaskTerminateResults(TaskTerminateResultVector* results);

template <>
struct corvCDRMarshal::WireRecord<TaskTerminateResultVector>
    : corvCDRMarshal::ReferencedRecord<TaskTerminateResultVector, deleteTaskTerminateResults> {};

#endif
