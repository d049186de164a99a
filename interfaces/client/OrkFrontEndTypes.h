#ifndef INTERFACES_ORKFRONTENDTYPES_H
#define INTERFACES_ORKFRONTENDTYPES_H

// The records of the client interfaces (connection and session, both
// directions) and their CDR forms. The session manager and the client
// library encode them with this one module, so both sides agree.
//
// Writers return the stream's good bit, or false at the first write that
// fails (a null record included). Readers of records carried by pointer
// create the record for the caller; on any failure they free what they
// created, leave null and return false. Every count and length read is
// checked against the bytes left before anything is allocated for it.
// Memory exhaustion sets errno to ENOMEM.

#include "base/VorErrorInfo.h"
#include "common/memory/RecyclingAllocator.h"
#include "common/memory/RecyclingStdAllocator.h"
#include "interfaces/marshal/WireRecords.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>
#include <ace/SString.h>

#include <cstdint>
#include <vector>

// The attribute names the client interfaces use. Boolean values are the
// texts "true" and "false"; a receiver ignores names it does not know.
namespace attributeNames {
constexpr const char* submissionUser = "submissionUser";
constexpr const char* sessionPriority = "sessionPriority";
constexpr const char* serviceName = "serviceName";
constexpr const char* sessionTag = "sessionTag";
constexpr const char* priorityTask = "priorityTask";
constexpr const char* taskTag = "taskTag";
constexpr const char* recoverable = "recoverable";
}  // namespace attributeNames

// Named attributes as two parallel lists: values[i] belongs to names[i]. The
// lists' storage is recycled: a record's lists are filled from a message and
// freed with the record, often on another thread.
struct AttributeList {
    RecycledVector<ACE_CString> names;
    RecycledVector<ACE_CString> values;
};

// The records read from a message are made on the receiving thread and often
// freed on another: they come from recycled blocks (RecycledMemory), so every
// new and delete of them goes through the recycling allocator.

// The description of a new session (createSession). sendAsap makes the
// session manager push every result as soon as it has it.
struct SessionRequest : RecycledMemory {
    SessionRequest() = default;
    SessionRequest(const SessionRequest&) = delete;
    SessionRequest& operator=(const SessionRequest&) = delete;

    ACE_CString name;
    ACE_CString type;
    bool sendAsap = false;
    ACE_Message_Block commonData;
    AttributeList attributes;
};

// A submitted task: its input block (owned) and attributes.
struct TaskSubmission : RecycledMemory {
    TaskSubmission() = default;
    ~TaskSubmission();
    TaskSubmission(const TaskSubmission&) = delete;
    TaskSubmission& operator=(const TaskSubmission&) = delete;

    ACE_Message_Block* input = nullptr;
    AttributeList attributes;
};

// One task's result: failed is true when the task did not end well, its
// output then carries the failure. The output block is owned.
struct TaskOutput : RecycledMemory {
    TaskOutput() = default;
    ~TaskOutput();
    TaskOutput(const TaskOutput&) = delete;
    TaskOutput& operator=(const TaskOutput&) = delete;

    uint32_t taskId = 0;
    bool failed = false;
    ACE_Message_Block* output = nullptr;
    AttributeList attributes;
};

// New common data of a session (owned block) and attributes.
struct SessionUpdate : RecycledMemory {
    SessionUpdate() = default;
    ~SessionUpdate();
    SessionUpdate(const SessionUpdate&) = delete;
    SessionUpdate& operator=(const SessionUpdate&) = delete;

    ACE_Message_Block* commonData = nullptr;
    AttributeList attributes;
};

// The outcome of an update: error (owned) is null when it succeeded.
struct SessionUpdateResult : RecycledMemory {
    SessionUpdateResult() = default;
    ~SessionUpdateResult();
    SessionUpdateResult(const SessionUpdateResult&) = delete;
    SessionUpdateResult& operator=(const SessionUpdateResult&) = delete;

    IVorErrorInfo* error = nullptr;
    AttributeList attributes;
};

// The sessions of a connection: ids[i] and the receiver name texts[i] under
// which the session manager bound that session's receiver.
struct SessionArray {
    std::vector<uint32_t> ids;
    std::vector<ACE_CString> texts;
};

// Each frees the record with everything it holds; null is allowed.
void deleteSessionRequest(SessionRequest* request);
void deleteTaskSubmission(TaskSubmission* submission);
void deleteTaskOutput(TaskOutput* output);
void deleteSessionUpdate(SessionUpdate* update);
void deleteSessionUpdateResult(SessionUpdateResult* result);
void deleteSessionArray(SessionArray* sessions);

// count (ushort), then name and value of each pair. Fails for lists of
// different lengths and for more pairs than the count can say.
bool operator<<(ACE_OutputCDR& out, const AttributeList& attributes);
// Appends the pairs read to the list; a failed read keeps the pairs read so far.
bool operator>>(ACE_InputCDR& in, AttributeList& attributes);

// name, type, sendAsap (boolean), commonData (data block), attributes.
bool operator<<(ACE_OutputCDR& out, const SessionRequest* request);
bool operator>>(ACE_InputCDR& in, SessionRequest*& request);

// input (data block), attributes; input arrives in a synchronised block.
bool operator<<(ACE_OutputCDR& out, const TaskSubmission* submission);
bool operator>>(ACE_InputCDR& in, TaskSubmission*& submission);

// taskId (ulong), failed (boolean), output (data block), attributes; output
// arrives in a synchronised block.
bool operator<<(ACE_OutputCDR& out, const TaskOutput* output);
bool operator>>(ACE_InputCDR& in, TaskOutput*& output);

// commonData (data block), attributes; as a task submission.
bool operator<<(ACE_OutputCDR& out, const SessionUpdate* update);
bool operator>>(ACE_InputCDR& in, SessionUpdate*& update);

// error (the error form: a null error is the code 0 alone), attributes.
bool operator<<(ACE_OutputCDR& out, const SessionUpdateResult* result);
bool operator>>(ACE_InputCDR& in, SessionUpdateResult*& result);

// count (ulong), then id (ulong) and text of each entry. The count 0 reads
// as an empty array, not as null.
bool operator<<(ACE_OutputCDR& out, const SessionArray* sessions);
bool operator>>(ACE_InputCDR& in, SessionArray*& sessions);

// About how many bytes a task's record takes in a call body, so that the
// body's first buffer holds the task data (found by argument lookup from the
// calls' marshalling).
size_t recordSizeHint(const TaskSubmission* submission);
size_t recordSizeHint(const TaskOutput* output);

// How the records travel as arguments of the generated calls. The task
// records' writers pad every gap with zeros themselves (gapFree).
namespace corvCDRMarshal {

template <>
struct WireRecord<SessionRequest> : StreamedRecord<SessionRequest, deleteSessionRequest> {};
template <>
struct WireRecord<TaskSubmission> : StreamedRecord<TaskSubmission, deleteTaskSubmission> {
    static const bool gapFree = true;
};
template <>
struct WireRecord<TaskOutput> : StreamedRecord<TaskOutput, deleteTaskOutput> {
    static const bool gapFree = true;
};
template <>
struct WireRecord<SessionUpdate> : StreamedRecord<SessionUpdate, deleteSessionUpdate> {};
template <>
struct WireRecord<SessionUpdateResult> : StreamedRecord<SessionUpdateResult, deleteSessionUpdateResult> {};
template <>
struct WireRecord<SessionArray> : StreamedRecord<SessionArray, deleteSessionArray> {};

template <>
struct WireValue<AttributeList> {
    static bool write(ACE_OutputCDR& out, const AttributeList& attributes) { return out << attributes; }
    static bool read(ACE_InputCDR& in, AttributeList& attributes) { return in >> attributes; }
};

}  // namespace corvCDRMarshal

#endif
