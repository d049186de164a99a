#ifndef MESSAGING_TASKRECORDSCDR_H
#define MESSAGING_TASKRECORDSCDR_H

#include "common/wire/CdrForward.h"
#include "messaging/wire/TaskRecords.h"

#include <cstddef>

// CDR forms of the task records and their vectors: a vector is its element
// count as a ulong, then its elements in order (a null vector is written as
// an empty one). Element forms:
//   TaskInput       task id (ulong), data block
//   TaskOutputItem  task id (ulong), runtime (text), data block, error object
//   AllocResult     service name, service id, info (optional texts), error object
//   TextPair        first, second (texts)
//   TextList        each text;  TaskIdList  each id (ulong)
//   TextTriple      first, second, third (no count)
// Readers create the vector and its records for the caller, except that a
// count of 0 creates no TaskInput or TaskOutputItem vector (the destination
// keeps its value). Counts are checked against the bytes left in the stream
// before anything is allocated. On failure the destination is null and what
// was read is freed, with two exceptions: a TaskOutputItem vector keeps an
// element whose task id was read, and a TextList keeps the texts read so far;
// both are then left to the caller. Memory exhaustion sets errno to ENOMEM.
// Element data blocks are read into synchronised blocks.

// About how many bytes a task list takes in a call body, so that the body's
// first buffer holds the task data (found by argument lookup from the
// calls' marshalling).
size_t recordSizeHint(const TaskInputVector* inputs);
size_t recordSizeHint(const TaskOutputVector* outputs);

bool operator<<(ACE_OutputCDR& out, const TaskInputVector* inputs);
bool operator>>(ACE_InputCDR& in, TaskInputVector*& inputs);

bool operator<<(ACE_OutputCDR& out, const TaskOutputVector* outputs);
bool operator>>(ACE_InputCDR& in, TaskOutputVector*& outputs);

bool operator<<(ACE_OutputCDR& out, const AllocResultVector* results);
bool operator>>(ACE_InputCDR& in, AllocResultVector*& results);

bool operator<<(ACE_OutputCDR& out, const TextPairVector* pairs);
bool operator>>(ACE_InputCDR& in, TextPairVector*& pairs);

bool operator<<(ACE_OutputCDR& out, const TextList* texts);
bool operator>>(ACE_InputCDR& in, TextList*& texts);

bool operator<<(ACE_OutputCDR& out, const TaskIdList* ids);
bool operator>>(ACE_InputCDR& in, TaskIdList*& ids);

bool operator<<(ACE_OutputCDR& out, const TextTriple* triple);
bool operator>>(ACE_InputCDR& in, TextTriple*& triple);

#endif
