#include "SDK/cpp/Allocation.h"
#include "SDK/cpp/Client.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelo {
inline namespace cppapi {

namespace {

const char INPUT_SOURCE[] = "KeloTaskInputHandle";
const char OUTPUT_SOURCE[] = "KeloTaskOutputHandle";

template <class Handle>
KeloException* exceptionOf(Handle& handle, const char* source, int line) {
    InterfaceSmartPtr<IException> error;
    checked(handle->getException(&error), source, line);
    return new KeloException(error, true);
}

}  // namespace

TaskInputHandle::TaskInputHandle(ITaskInputHandle2* handle) : handle_(handle) {}

std::string TaskInputHandle::getId() {
    const char* id = nullptr;
    checked(handle_->getId(&id), INPUT_SOURCE, __LINE__);
    return id ? id : "";
}

int TaskInputHandle::getSubmissionState() {
    int32_t state = 0;
    checked(handle_->stat(&state), INPUT_SOURCE, __LINE__);
    return state == 2 || state == 3 || state == 4 ? state : 1;
}

int TaskInputHandle::waitForSubmissionComplete(int timeout, bool throwOnFailure) {
    if (checked(handle_->waitForCompletion(timeout), INPUT_SOURCE, __LINE__) == 1) return 2;
    const int state = getSubmissionState();
    if (throwOnFailure && state == 4) {
        KeloExceptionPtr failure(exceptionOf(handle_, INPUT_SOURCE, __LINE__));
        throw KeloException(*failure);
    }
    return state;
}

KeloException* TaskInputHandle::getException() { return exceptionOf(handle_, INPUT_SOURCE, __LINE__); }

TaskOutputHandle::TaskOutputHandle(ITaskOutputHandle* handle) : handle_(handle) {}

std::string TaskOutputHandle::getId() {
    const char* id = nullptr;
    checked(handle_->getId(&id), OUTPUT_SOURCE, __LINE__);
    return id ? id : "";
}

bool TaskOutputHandle::isSuccessful() {
    bool successful = false;
    checked(handle_->isSuccessful(&successful), OUTPUT_SOURCE, __LINE__);
    return *reinterpret_cast<const uint8_t*>(&successful) == 1;
}

void TaskOutputHandle::populateTaskOutput(Message* output) {
    if (!output)
        raiseError(static_cast<int32_t>(0x86004E35u), "NULL Output Message passed to TaskOutputHandle::getMessage",
                   OUTPUT_SOURCE, __LINE__);
    InterfaceSmartPtr<IObjectUnknown> data;
    checked(handle_->getMessage(&data), OUTPUT_SOURCE, __LINE__);
    InterfaceSmartPtr<IInputStream> stream =
        queryAs<IInputStream>(data.get(), __uuidofIInputStream(), OUTPUT_SOURCE, __LINE__);
    checked(static_cast<ISerializeable*>(output)->deserialize(stream.get()), OUTPUT_SOURCE, __LINE__);
}

KeloException* TaskOutputHandle::getException() { return exceptionOf(handle_, OUTPUT_SOURCE, __LINE__); }

}  // namespace cppapi
}  // namespace kelo
