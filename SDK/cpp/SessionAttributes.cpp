#include "SDK/cpp/SessionAttributes.h"

#include "SDK/cpp/Allocation.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelo {
inline namespace cppapi {

namespace {

const char SESSION_ATTRIBUTES_SOURCE[] = "KeloSessionAttributes";

// Lets the message write itself into the attribute's stream, made on first
// use; a stream used before is emptied first (a new one is empty).
void fill(InterfaceSmartPtr<IOutputStream>& stream, Message* message) {
    if (stream)
        checked(stream->reset(), SESSION_ATTRIBUTES_SOURCE, __LINE__);
    else
        stream = allocateOutputStream(SESSION_ATTRIBUTES_SOURCE);
    if (message) checked(static_cast<ISerializeable*>(message)->serialize(stream.get()), SESSION_ATTRIBUTES_SOURCE, __LINE__);
}

}  // namespace

InterfaceSmartPtr<IOutputStream> allocateOutputStream(const char* source) {
    InterfaceSmartPtr<IObjectUnknown> made;
    checked(keloAllocateOutputStream(&made), source, __LINE__);
    return queryAs<IOutputStream>(made.get(), __uuidofIOutputStream(), source, __LINE__);
}

InterfaceSmartPtr<INamedAttributes> allocateNamedAttributes(const char* source) {
    InterfaceSmartPtr<IObjectUnknown> made;
    checked(keloAllocateNamedAttributes(&made), source, __LINE__);
    return queryAs<INamedAttributes>(made.get(), __uuidofINamedAttributes(), source, __LINE__);
}

void SessionCreationAttributes::setSessionName(const char* name) { sessionName_ = name ? name : ""; }
void SessionCreationAttributes::setSessionType(const char* type) { sessionType_ = type ? type : ""; }

IOutputStream* SessionCreationAttributes::commonData() {
    if (!commonData_) commonData_ = allocateOutputStream(SESSION_ATTRIBUTES_SOURCE);
    return commonData_.get();
}

INamedAttributes* SessionCreationAttributes::namedAttributes() {
    if (!attributes_) attributes_ = allocateNamedAttributes(SESSION_ATTRIBUTES_SOURCE);
    return attributes_.get();
}

void SessionCreationAttributes::setCommonData(Message* commonData) { fill(commonData_, commonData); }

void SessionCreationAttributes::setMetadata(const char* metadata) {
    checked(namedAttributes()->setStringAttribute(__constSessionMetadataAttr(), metadata), SESSION_ATTRIBUTES_SOURCE, __LINE__);
}

void SessionCreationAttributes::setServiceName(const char* serviceName) {
    checked(namedAttributes()->setStringAttribute(__constSessionServiceNameAttr(), serviceName), SESSION_ATTRIBUTES_SOURCE, __LINE__);
}

void SessionCreationAttributes::setSessionPriority(int priority) {
    checked(namedAttributes()->setInt64Attribute(__constSessionPriorityAttr(), static_cast<int64_t>(priority)),
            SESSION_ATTRIBUTES_SOURCE, __LINE__);
}

IOutputStream* TaskSubmissionAttributes::taskInput() {
    if (!taskInput_) taskInput_ = allocateOutputStream(SESSION_ATTRIBUTES_SOURCE);
    return taskInput_.get();
}

void TaskSubmissionAttributes::setTaskInput(Message* taskInput) { fill(taskInput_, taskInput); }

void TaskSubmissionAttributes::setTaskTag(const char* tag) {
    if (!attributes_) attributes_ = allocateNamedAttributes(SESSION_ATTRIBUTES_SOURCE);
    checked(attributes_->setStringAttribute(__constTaskTagAttr(), tag), SESSION_ATTRIBUTES_SOURCE, __LINE__);
}

}  // namespace cppapi
}  // namespace kelo
