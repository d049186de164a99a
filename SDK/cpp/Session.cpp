#include "SDK/cpp/Allocation.h"
#include "SDK/cpp/Client.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelo {
inline namespace cppapi {

namespace {
const char SESSION_SESSION_SOURCE[] = "KeloSession";
}

Session::Session(ISession3* session) : session_(session) {}

// Nothing throws out of a destructor: a failed close leaves its error as
// the thread's last exception.
Session::~Session() {
    if (session_) session_->close(1, -1);
}

std::string Session::getId() {
    const char* id = nullptr;
    checked(session_->getId(&id), SESSION_SESSION_SOURCE, __LINE__);
    return id ? id : "";
}

TaskInputHandle* Session::sendTaskInput(TaskSubmissionAttributes& attributes) {
    IOutputStream* input = attributes.taskInput();
    InterfaceSmartPtr<IObjectUnknown> made;
    checked(session_->sendTaskInputWithPriority(input, attributes.isPriorityTask(), attributes.namedAttributesIfAny(),
                                                &made),
            SESSION_SESSION_SOURCE, __LINE__);
    InterfaceSmartPtr<ITaskInputHandle2> handle =
        queryAs<ITaskInputHandle2>(made.get(), __uuidofITaskInputHandle2(), SESSION_SESSION_SOURCE, __LINE__);
    return new TaskInputHandle(handle.get());
}

TaskInputHandle* Session::sendTaskInput(Message* taskInput, bool priorityTask) {
    TaskSubmissionAttributes attributes;
    attributes.setTaskInput(taskInput);
    attributes.setPriorityTask(priorityTask);
    return sendTaskInput(attributes);
}

EnumItems* Session::fetchTaskOutput(unsigned int count, int timeout) {
    InterfaceSmartPtr<IObjectUnknown> made;
    checked(session_->fetchTaskOutput(count, timeout, &made), SESSION_SESSION_SOURCE, __LINE__);
    InterfaceSmartPtr<IEnumItems> items = queryAs<IEnumItems>(made.get(), __uuidofIEnumItems(), SESSION_SESSION_SOURCE, __LINE__);
    return new EnumItems(items.get());
}

void Session::close(int flags) {
    if (session_) checked(session_->close(flags, -1), SESSION_SESSION_SOURCE, __LINE__);
}

}  // namespace cppapi
}  // namespace kelo
