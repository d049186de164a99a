#include "interfaces/client/OrkFrontEndTypes.h"

#include "common/wire/CdrWrites.h"
#include "common/wire/CdrReads.h"
#include "common/wire/CdrInput.h"
#include "messaging/wire/WireError.h"
#include "messaging/wire/WireValues.h"

#include <cerrno>
#include <limits>
#include <memory>
#include <new>

namespace {

// Smallest wire size of one attribute pair and of one session entry: two
// 4-byte fields (text lengths, or an id and a text length).
const size_t ATTRIBUTE_PAIR_MIN_BYTES = 8;
const size_t SESSION_ENTRY_MIN_BYTES = 8;

template <class T>
T* allocated(T* record) {
    if (!record) errno = ENOMEM;
    return record;
}

// A record a reader is filling: freed with its delete function unless the
// reader hands it over whole.
template <class T>
using Reading = std::unique_ptr<T, corvCDRMarshal::Free<T>>;

template <class T>
Reading<T> newRecord() {
    return Reading<T>(allocated(new (std::nothrow) T()));
}

template <class T>
bool handOver(ACE_InputCDR& in, Reading<T>& record, T*& destination) {
    if (!in.good_bit()) return false;
    destination = record.release();
    return true;
}

// A null block pointer travels as an empty block.
bool writeBlock(ACE_OutputCDR& out, const ACE_Message_Block* block) {
    if (block) return out << *block;
    cdrwrites::writeNumber<ACE_CDR::ULong>(out, 0);
    return out.good_bit();
}

// The data block form read into a block the record holds by value: reserve
// N bytes, read N octets, advance the write position by N.
bool readBlockByValue(ACE_InputCDR& in, ACE_Message_Block& block) {
    ACE_CDR::ULong length = 0;
    if (!cdrreads::readNumber(in, length)) return false;
    if (length == 0) return true;
    if (!vor::fitsInStream(in, length)) return false;
    if (block.size(length) != 0 || block.space() < length) {
        errno = ENOMEM;
        return false;
    }
    if (!in.read_octet_array(reinterpret_cast<ACE_CDR::Octet*>(block.wr_ptr()), length)) return false;
    block.wr_ptr(length);
    return true;
}

bool readBoolean(ACE_InputCDR& in, bool& value) {
    ACE_CDR::Octet read = 0;
    if (!cdrreads::readOctet(in, read)) return false;
    value = read != 0;
    return true;
}

}  // namespace

TaskSubmission::~TaskSubmission() {
    if (input) input->release();
}

TaskOutput::~TaskOutput() {
    if (output) output->release();
}

SessionUpdate::~SessionUpdate() {
    if (commonData) commonData->release();
}

SessionUpdateResult::~SessionUpdateResult() { delete error; }

void deleteSessionRequest(SessionRequest* request) { delete request; }
void deleteTaskSubmission(TaskSubmission* submission) { delete submission; }
void deleteTaskOutput(TaskOutput* output) { delete output; }
void deleteSessionUpdate(SessionUpdate* update) { delete update; }
void deleteSessionUpdateResult(SessionUpdateResult* result) { delete result; }
void deleteSessionArray(SessionArray* sessions) { delete sessions; }

namespace {

size_t attributeBytes(const AttributeList& attributes) {
    size_t bytes = 4;
    for (const ACE_CString& name : attributes.names) bytes += 8 + name.length();
    for (const ACE_CString& value : attributes.values) bytes += 8 + value.length();
    return bytes;
}

size_t blockBytes(const ACE_Message_Block* block) { return 16 + (block ? block->total_length() : 0); }

}  // namespace

size_t recordSizeHint(const TaskSubmission* submission) {
    return submission ? blockBytes(submission->input) + attributeBytes(submission->attributes) : 8;
}

size_t recordSizeHint(const TaskOutput* output) {
    return output ? 16 + blockBytes(output->output) + attributeBytes(output->attributes) : 8;
}

bool operator<<(ACE_OutputCDR& out, const AttributeList& attributes) {
    // The count is 16 bits: a longer list cannot be sent whole, and sending
    // part of it would lose attributes without anyone knowing.
    const size_t count = attributes.names.size();
    if (count != attributes.values.size() || count > std::numeric_limits<ACE_CDR::UShort>::max()) return false;
    if (!cdrwrites::writeNumber<ACE_CDR::UShort>(out, static_cast<ACE_CDR::UShort>(count))) return false;
    for (size_t i = 0; i < count; ++i)
        if (!cdrwrites::writeString(out, attributes.names[i]) || !cdrwrites::writeString(out, attributes.values[i]))
            return false;
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, AttributeList& attributes) {
    ACE_CDR::UShort count = 0;
    if (!cdrreads::readNumber(in, count) || !vor::fitsInStream(in, count, ATTRIBUTE_PAIR_MIN_BYTES)) return false;
    try {
        // Room for every pair first (the count is bounded by the bytes that
        // came), and each text moves in: one allocation per text.
        attributes.names.reserve(attributes.names.size() + count);
        attributes.values.reserve(attributes.values.size() + count);
        for (ACE_CDR::UShort i = 0; i < count; ++i) {
            ACE_CString name, value;
            if (!vor::readText(in, name) || !vor::readText(in, value)) return false;
            attributes.names.emplace_back();
            attributes.names.back().swap(name);
            attributes.values.emplace_back();
            attributes.values.back().swap(value);
        }
    } catch (const std::bad_alloc&) {
        // A name whose value could not be stored goes again: the lists stay parallel.
        attributes.names.resize(attributes.values.size());
        errno = ENOMEM;
        return false;
    }
    return in.good_bit();
}

bool operator<<(ACE_OutputCDR& out, const SessionRequest* request) {
    if (!request) return false;
    cdrwrites::writeString(out, request->name);
    cdrwrites::writeString(out, request->type);
    cdrwrites::writeOctet(out, request->sendAsap ? 1 : 0);
    return out.good_bit() && (out << request->commonData) && (out << request->attributes);
}

bool operator>>(ACE_InputCDR& in, SessionRequest*& request) {
    request = nullptr;
    auto record = newRecord<SessionRequest>();
    if (!record) return false;
    if (!vor::readText(in, record->name) || !vor::readText(in, record->type) || !readBoolean(in, record->sendAsap) ||
        !readBlockByValue(in, record->commonData) || !(in >> record->attributes))
        return false;
    return handOver(in, record, request);
}

bool operator<<(ACE_OutputCDR& out, const TaskSubmission* submission) {
    return submission && writeBlock(out, submission->input) && (out << submission->attributes);
}

bool operator>>(ACE_InputCDR& in, TaskSubmission*& submission) {
    submission = nullptr;
    auto record = newRecord<TaskSubmission>();
    if (!record) return false;
    if (!readSyncBlock(in, record->input) || !(in >> record->attributes)) return false;
    return handOver(in, record, submission);
}

bool operator<<(ACE_OutputCDR& out, const TaskOutput* output) {
    if (!output) return false;
    cdrwrites::writeNumber<ACE_CDR::ULong>(out, output->taskId);
    cdrwrites::writeOctet(out, output->failed ? 1 : 0);
    return out.good_bit() && writeBlock(out, output->output) && (out << output->attributes);
}

bool operator>>(ACE_InputCDR& in, TaskOutput*& output) {
    output = nullptr;
    auto record = newRecord<TaskOutput>();
    if (!record) return false;
    ACE_CDR::ULong taskId = 0;
    if (!cdrreads::readNumber(in, taskId) || !readBoolean(in, record->failed)) return false;
    record->taskId = taskId;
    if (!readSyncBlock(in, record->output) || !(in >> record->attributes)) return false;
    return handOver(in, record, output);
}

bool operator<<(ACE_OutputCDR& out, const SessionUpdate* update) {
    return update && writeBlock(out, update->commonData) && (out << update->attributes);
}

bool operator>>(ACE_InputCDR& in, SessionUpdate*& update) {
    update = nullptr;
    auto record = newRecord<SessionUpdate>();
    if (!record) return false;
    if (!readSyncBlock(in, record->commonData) || !(in >> record->attributes)) return false;
    return handOver(in, record, update);
}

bool operator<<(ACE_OutputCDR& out, const SessionUpdateResult* result) {
    return result && (out << static_cast<const IVorErrorInfo*>(result->error)) && (out << result->attributes);
}

bool operator>>(ACE_InputCDR& in, SessionUpdateResult*& result) {
    result = nullptr;
    auto record = newRecord<SessionUpdateResult>();
    if (!record) return false;
    if (!(in >> record->error) || !(in >> record->attributes)) return false;
    return handOver(in, record, result);
}

bool operator<<(ACE_OutputCDR& out, const SessionArray* sessions) {
    if (!sessions) return false;
    const size_t count = sessions->ids.size();
    if (count != sessions->texts.size() || count > std::numeric_limits<ACE_CDR::ULong>::max()) return false;
    if (!cdrwrites::writeNumber<ACE_CDR::ULong>(out, static_cast<ACE_CDR::ULong>(count))) return false;
    for (size_t i = 0; i < count; ++i)
        if (!cdrwrites::writeNumber<ACE_CDR::ULong>(out, sessions->ids[i]) ||
            !cdrwrites::writeString(out, sessions->texts[i]))
            return false;
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, SessionArray*& sessions) {
    sessions = nullptr;
    auto record = newRecord<SessionArray>();
    if (!record) return false;
    ACE_CDR::ULong count = 0;
    if (!cdrreads::readNumber(in, count) || !vor::fitsInStream(in, count, SESSION_ENTRY_MIN_BYTES)) return false;
    try {
        record->ids.reserve(count);
        record->texts.reserve(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            ACE_CDR::ULong id = 0;
            ACE_CString text;
            if (!cdrreads::readNumber(in, id) || !vor::readText(in, text)) return false;
            record->ids.push_back(id);
            record->texts.push_back(text);
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    return handOver(in, record, sessions);
}
