#include "interfaces/director/TaskTerminateResult.h"

#include "common/wire/CdrInput.h"

#include <cerrno>
#include <memory>
#include <new>

namespace {

// An element on the wire takes at least its id, result and text length.
const size_t RESULT_MIN_BYTES = 12;

bool readResult(ACE_InputCDR& in, TaskTerminateResult& result) {
    ACE_CDR::ULong taskId = 0;
    ACE_CDR::Long outcome = 0;
    if (!in.read_ulong(taskId) || !in.read_long(outcome)) return false;
    result.taskId = taskId;
    result.result = outcome;
    return vor::readText(in, result.message);
}

}  // namespace

bool operator<<(ACE_OutputCDR& out, const TaskTerminateResultVector& results) {
    if (!out.write_ulong(static_cast<ACE_CDR::ULong>(results.size()))) return false;
    for (const TaskTerminateResult* result : results)
        if (!out.write_ulong(result->taskId) || !out.write_long(result->result) || !out.write_string(result->message))
            return false;
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, TaskTerminateResultVector*& results) {
    ACE_CDR::ULong count = 0;
    if (!in.read_ulong(count)) return false;
    if (count == 0) return in.good_bit();
    results = nullptr;
    if (!vor::fitsInStream(in, count, RESULT_MIN_BYTES)) return false;
    results = new (std::nothrow) TaskTerminateResultVector();
    if (!results) {
        errno = ENOMEM;
        return false;
    }
    try {
        results->reserve(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            std::unique_ptr<TaskTerminateResult> result(new (std::nothrow) TaskTerminateResult());
            if (!result) {
                errno = ENOMEM;
                return false;
            }
            if (!readResult(in, *result)) {
                deleteTaskTerminateResults(results);
                results = nullptr;
                return false;
            }
            results->push_back(result.release());
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    return in.good_bit();
}

void deleteTaskTerminateResults(TaskTerminateResultVector* results) {
    if (!results) return;
    for (TaskTerminateResult* result : *results) delete result;
    delete results;
}
