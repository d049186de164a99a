#include "messaging/wire/TaskRecordsCdr.h"

#include "common/wire/CdrWrites.h"
#include "common/wire/CdrReads.h"
#include "common/wire/CdrInput.h"
#include "messaging/wire/WireError.h"
#include "messaging/wire/WireValues.h"

#include <ace/Message_Block.h>

#include <cerrno>
#include <memory>
#include <new>

namespace {

// Smallest wire size of one element: every ulong, text length, block length
// and error code takes at least 4 bytes.
const size_t TASK_INPUT_MIN_BYTES = 8;
const size_t TASK_OUTPUT_MIN_BYTES = 16;
const size_t ALLOC_RESULT_MIN_BYTES = 16;
const size_t TEXT_PAIR_MIN_BYTES = 8;
const size_t TEXT_MIN_BYTES = 4;
const size_t TASK_ID_BYTES = 4;

bool writeCount(ACE_OutputCDR& out, size_t count) {
    cdrwrites::writeNumber<ACE_CDR::ULong>(out, static_cast<ACE_CDR::ULong>(count));
    return out.good_bit();
}

bool readCount(ACE_InputCDR& in, ACE_CDR::ULong& count, size_t minElementBytes) {
    return cdrreads::readNumber(in, count) && vor::fitsInStream(in, count, minElementBytes);
}

template <class Vector, class WriteElement>
bool writeVector(ACE_OutputCDR& out, const Vector* vector, WriteElement writeElement) {
    if (!writeCount(out, vector ? vector->size() : 0)) return false;
    if (vector)
        for (const auto& element : *vector)
            if (!writeElement(out, element)) return false;
    return out.good_bit();
}

template <class T>
T* allocated(T* object) {
    if (!object) errno = ENOMEM;
    return object;
}

// Reads a vector whose elements are all-or-nothing: a failed element frees
// the whole vector. readFields fills one new record.
template <class Vector, class Record, class ReadFields>
bool readRecords(ACE_InputCDR& in, Vector*& destination, size_t minElementBytes, bool createForZero,
                 ReadFields readFields) {
    ACE_CDR::ULong count = 0;
    if (!readCount(in, count, minElementBytes)) {
        destination = nullptr;
        return false;
    }
    if (count == 0 && !createForZero) return in.good_bit();
    destination = nullptr;
    std::unique_ptr<Vector, void (*)(Vector*)> vector(allocated(new (std::nothrow) Vector()),
                                                      [](Vector* v) {
                                                          for (Record* r : *v) delete r;
                                                          delete v;
                                                      });
    if (!vector) return false;
    try {
        vector->reserve(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            std::unique_ptr<Record> record(allocated(new (std::nothrow) Record()));
            if (!record || !readFields(in, *record)) return false;
            vector->push_back(record.release());
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    destination = vector.release();
    return in.good_bit();
}

bool writeTaskInput(ACE_OutputCDR& out, const TaskInput* input) {
    cdrwrites::writeNumber<ACE_CDR::ULong>(out, input->taskId);
    if (input->data) return out << *input->data;
    return writeCount(out, 0);
}

bool readTaskInput(ACE_InputCDR& in, TaskInput& input) {
    ACE_CDR::ULong id = 0;
    if (!cdrreads::readNumber(in, id)) return false;
    input.taskId = id;
    return readSyncBlock(in, input.data);
}

bool writeTaskOutput(ACE_OutputCDR& out, const TaskOutputItem* output) {
    cdrwrites::writeNumber<ACE_CDR::ULong>(out, output->taskId);
    cdrwrites::writeString(out, output->runtime);
    if (output->data) {
        if (!(out << *output->data)) return false;
    } else if (!writeCount(out, 0)) {
        return false;
    }
    return out << static_cast<const IVorErrorInfo*>(output->error);
}

bool writeAllocResult(ACE_OutputCDR& out, const AllocResult* result) {
    return writeOptionalText(out, result->serviceName) && writeOptionalText(out, result->serviceId) &&
           writeOptionalText(out, result->info) && (out << static_cast<const IVorErrorInfo*>(result->error));
}

bool readAllocResult(ACE_InputCDR& in, AllocResult& result) {
    return readOptionalText(in, result.serviceName) && readOptionalText(in, result.serviceId) &&
           readOptionalText(in, result.info) && (in >> result.error);
}

bool writeTextPair(ACE_OutputCDR& out, const TextPair* pair) {
    cdrwrites::writeString(out, pair->first);
    cdrwrites::writeString(out, pair->second);
    return out.good_bit();
}

bool readTextPair(ACE_InputCDR& in, TextPair& pair) {
    return vor::readText(in, pair.first) && vor::readText(in, pair.second);
}

}  // namespace

namespace {

// A length word, the block's bytes and its alignment.
size_t blockBytes(const ACE_Message_Block* block) { return 16 + (block ? block->total_length() : 0); }

// The most an error object usually takes: code, texts and argument list.
const size_t ERROR_BYTES = 128;

}  // namespace

size_t recordSizeHint(const TaskInputVector* inputs) {
    size_t bytes = 8;
    if (inputs)
        for (const TaskInput* input : *inputs) bytes += 8 + (input ? blockBytes(input->data) : 0);
    return bytes;
}

size_t recordSizeHint(const TaskOutputVector* outputs) {
    size_t bytes = 8;
    if (outputs)
        for (const TaskOutputItem* output : *outputs)
            if (output) bytes += 16 + output->runtime.length() + blockBytes(output->data) + ERROR_BYTES;
    return bytes;
}

bool operator<<(ACE_OutputCDR& out, const TaskInputVector* inputs) { return writeVector(out, inputs, writeTaskInput); }

bool operator>>(ACE_InputCDR& in, TaskInputVector*& inputs) {
    return readRecords<TaskInputVector, TaskInput>(in, inputs, TASK_INPUT_MIN_BYTES, false, readTaskInput);
}

bool operator<<(ACE_OutputCDR& out, const TaskOutputVector* outputs) {
    return writeVector(out, outputs, writeTaskOutput);
}

bool operator>>(ACE_InputCDR& in, TaskOutputVector*& outputs) {
    ACE_CDR::ULong count = 0;
    if (!readCount(in, count, TASK_OUTPUT_MIN_BYTES)) {
        outputs = nullptr;
        return false;
    }
    if (count == 0) return in.good_bit();
    outputs = allocated(new (std::nothrow) TaskOutputVector());
    if (!outputs) return false;
    try {
        outputs->reserve(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            ACE_CDR::ULong id = 0;
            TaskOutputItem* output = nullptr;
            if (!cdrreads::readNumber(in, id) || !(output = allocated(new (std::nothrow) TaskOutputItem()))) {
                deleteTaskOutputItems(outputs);
                outputs = nullptr;
                return false;
            }
            output->taskId = id;
            // From here on the element stays in the vector, read or not.
            outputs->push_back(output);
            if (!vor::readText(in, output->runtime) || !readSyncBlock(in, output->data) || !(in >> output->error))
                return false;
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        deleteTaskOutputItems(outputs);
        outputs = nullptr;
        return false;
    }
    return in.good_bit();
}

bool operator<<(ACE_OutputCDR& out, const AllocResultVector* results) {
    return writeVector(out, results, writeAllocResult);
}

bool operator>>(ACE_InputCDR& in, AllocResultVector*& results) {
    return readRecords<AllocResultVector, AllocResult>(in, results, ALLOC_RESULT_MIN_BYTES, true, readAllocResult);
}

bool operator<<(ACE_OutputCDR& out, const TextPairVector* pairs) { return writeVector(out, pairs, writeTextPair); }

bool operator>>(ACE_InputCDR& in, TextPairVector*& pairs) {
    return readRecords<TextPairVector, TextPair>(in, pairs, TEXT_PAIR_MIN_BYTES, true, readTextPair);
}

bool operator<<(ACE_OutputCDR& out, const TextList* texts) {
    return writeVector(out, texts, [](ACE_OutputCDR& o, const ACE_CString* text) { return writeOptionalText(o, text); });
}

bool operator>>(ACE_InputCDR& in, TextList*& texts) {
    texts = nullptr;
    ACE_CDR::ULong count = 0;
    if (!readCount(in, count, TEXT_MIN_BYTES)) return false;
    texts = allocated(new (std::nothrow) TextList());
    if (!texts) return false;
    try {
        texts->reserve(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            std::unique_ptr<ACE_CString> text(allocated(new (std::nothrow) ACE_CString()));
            if (!text) {
                deleteTextList(texts);
                texts = nullptr;
                return false;
            }
            // The texts read so far stay with the caller.
            if (!vor::readText(in, *text)) return false;
            texts->push_back(text.release());
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        deleteTextList(texts);
        texts = nullptr;
        return false;
    }
    return in.good_bit();
}

bool operator<<(ACE_OutputCDR& out, const TaskIdList* ids) {
    return writeVector(out, ids,
                       [](ACE_OutputCDR& o, uint32_t id) { return cdrwrites::writeNumber<ACE_CDR::ULong>(o, id); });
}

bool operator>>(ACE_InputCDR& in, TaskIdList*& ids) {
    ids = nullptr;
    ACE_CDR::ULong count = 0;
    if (!readCount(in, count, TASK_ID_BYTES)) return false;
    std::unique_ptr<TaskIdList> list(allocated(new (std::nothrow) TaskIdList()));
    if (!list) return false;
    try {
        list->reserve(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            ACE_CDR::ULong id = 0;
            if (!cdrreads::readNumber(in, id)) return false;
            list->push_back(id);
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    ids = list.release();
    return in.good_bit();
}

bool operator<<(ACE_OutputCDR& out, const TextTriple* triple) {
    TextTriple empty;
    const TextTriple& written = triple ? *triple : empty;
    cdrwrites::writeString(out, written.first);
    cdrwrites::writeString(out, written.second);
    cdrwrites::writeString(out, written.third);
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, TextTriple*& triple) {
    triple = nullptr;
    std::unique_ptr<TextTriple> record(allocated(new (std::nothrow) TextTriple()));
    if (!record) return false;
    if (!vor::readText(in, record->first) || !vor::readText(in, record->second) || !vor::readText(in, record->third))
        return false;
    triple = record.release();
    return in.good_bit();
}
