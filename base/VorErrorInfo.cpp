#include "base/VorErrorInfo.h"

#include <ace/Message_Block.h>

VorErrorInfo::VorErrorInfo() : code_(0), data_(nullptr), flag_(true) {}

VorErrorInfo::VorErrorInfo(int32_t code, const ACE_CString& location, const ACE_CString& detail,
                           const ACE_CString& name, const vor::ArgList& arguments)
    : code_(code), location_(location), detail_(detail), name_(name), arguments_(arguments), data_(nullptr),
      flag_(true) {}

VorErrorInfo::~VorErrorInfo() {
    if (data_) data_->release();
}

void VorErrorInfo::set(int32_t code, const ACE_CString& location, const ACE_CString& detail,
                       const ACE_CString& name, const vor::ArgList& arguments) {
    code_ = code;
    location_ = location;
    detail_ = detail;
    name_ = name;
    arguments_ = arguments;
    flag_ = true;
}

void VorErrorInfo::setData(const ACE_Message_Block* data) {
    if (data_) data_->release();
    data_ = data ? data->clone() : nullptr;
}

void VorErrorInfo::setMessage(const ACE_CString& message) {
    message_ = message.length() > MAX_MESSAGE ? message.substring(0, MAX_MESSAGE) : message;
}
