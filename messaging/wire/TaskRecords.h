#ifndef MESSAGING_TASKRECORDS_H
#define MESSAGING_TASKRECORDS_H

#include "base/VorErrorInfo.h"
#include "common/memory/RecyclingAllocator.h"
#include "common/memory/RecyclingStdAllocator.h"

#include <ace/Message_Block.h>
#include <ace/SString.h>

#include <cstdint>
#include <vector>

// Records that the instance-manager requests and answers carry in vectors.
// Records and vectors are made with new, the task ones and their vectors'
// storage from recycled blocks (RecycledMemory: made on the receiving thread,
// often freed on another). A vector holds its records by pointer and never
// holds null. The delete helpers free a vector with every record in it (null
// allowed).

// One task's input; deleting it releases its block.
struct TaskInput : RecycledMemory {
    TaskInput() = default;
    ~TaskInput();
    TaskInput(const TaskInput&) = delete;
    TaskInput& operator=(const TaskInput&) = delete;

    uint32_t taskId = 0;
    ACE_Message_Block* data = nullptr;
};

// One task's output; error is null when the task succeeded. Deleting it
// deletes the error and releases the block.
struct TaskOutputItem : RecycledMemory {
    TaskOutputItem() = default;
    ~TaskOutputItem();
    TaskOutputItem(const TaskOutputItem&) = delete;
    TaskOutputItem& operator=(const TaskOutputItem&) = delete;

    uint32_t taskId = 0;
    ACE_Message_Block* data = nullptr;
    ACE_CString runtime;
    IVorErrorInfo* error = nullptr;
};

// The result of allocating one service; deleting it frees the texts and the error.
struct AllocResult {
    AllocResult() = default;
    ~AllocResult();
    AllocResult(const AllocResult&) = delete;
    AllocResult& operator=(const AllocResult&) = delete;

    ACE_CString* serviceName = nullptr;
    ACE_CString* serviceId = nullptr;
    ACE_CString* info = nullptr;
    IVorErrorInfo* error = nullptr;
};

struct TextPair {
    ACE_CString first;
    ACE_CString second;
};

struct TextTriple {
    ACE_CString first;
    ACE_CString second;
    ACE_CString third;
};

struct TaskInputVector : RecycledVector<TaskInput*>, RecycledMemory {};
struct TaskOutputVector : RecycledVector<TaskOutputItem*>, RecycledMemory {};
struct AllocResultVector : std::vector<AllocResult*> {};
struct TextPairVector : std::vector<TextPair*> {};
struct TextList : std::vector<ACE_CString*> {};
struct TaskIdList : std::vector<uint32_t> {};

void deleteTaskInputs(TaskInputVector* inputs);
void deleteTaskOutputItems(TaskOutputVector* outputs);
void deleteAllocResults(AllocResultVector* results);
void deleteTextPairs(TextPairVector* pairs);
void deleteTextList(TextList* texts);
void deleteTextTriple(TextTriple* triple);

// A deep copy; null for null. When memory runs out part-way the copy holds
// the pairs copied so far.
TextPairVector* copyTextPairs(const TextPairVector* pairs);

#endif
