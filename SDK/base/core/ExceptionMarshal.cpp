#include "SDK/base/core/ExceptionMarshal.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/AppErrorAttributes.h"
#include "SDK/base/core/BaseErrorInfo.h"
#include "messaging/wire/BlockInput.h"
#include "common/wire/CdrInput.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/InterfaceIds.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "common/memory/ZeroFilledAllocator.h"

#include <ace/CDR_Stream.h>

#include <cstring>
#include <string>

namespace kelo {

namespace {
const char EXCEPTION_MARSHAL_UNIT[] = "KeloInternalUtils";
const char TYPE_TAG[] = "KeloBaseErrorInfo::IException";

void exceptionMarshalCheck(int32_t result, const char* what, long line) { reportAssertion(result >= 0, what, EXCEPTION_MARSHAL_UNIT, line); }

const char* orEmpty(const char* text) { return text ? text : ""; }

// The fields of the byte form in their order.
struct ErrorFields {
    uint32_t code = 0;
    std::string description;
    std::string source;
    bool attached = false;
    int32_t appErrorCode = 0;
    std::string appErrorMsg;
    std::string appErrorType;
};

ErrorFields readFields(IException* exception) {
    ErrorFields fields;
    int32_t code = 0;
    const char* description = nullptr;
    const char* source = nullptr;
    const char* msg = nullptr;
    const char* type = nullptr;
    exceptionMarshalCheck(exception->getCode(&code), "ikeloMarshalException.getCode", __LINE__);
    exceptionMarshalCheck(exception->getDescription(&description), "ikeloMarshalException.getDescription", __LINE__);
    exceptionMarshalCheck(exception->getSource(&source), "ikeloMarshalException.getSource", __LINE__);
    exceptionMarshalCheck(exception->getAttribute(ATTR_IS_APP_ERROR_ATTACHED, &fields.attached),
          "ikeloMarshalException.getAttribute.isAppErrorAttached", __LINE__);
    exceptionMarshalCheck(exception->getAttribute(ATTR_APP_ERROR_CODE, &fields.appErrorCode),
          "ikeloMarshalException.getAttribute.appErrorCode", __LINE__);
    exceptionMarshalCheck(exception->getAttribute(ATTR_APP_ERROR_MSG, &msg), "ikeloMarshalException.getAttribute.appErrorMsg",
          __LINE__);
    exceptionMarshalCheck(exception->getAttribute(ATTR_APP_ERROR_TYPE, &type), "ikeloMarshalException.getAttribute.appErrorType",
          __LINE__);
    fields.code = static_cast<uint32_t>(code);
    fields.description = orEmpty(description);
    fields.source = orEmpty(source);
    fields.appErrorMsg = orEmpty(msg);
    fields.appErrorType = orEmpty(type);
    return fields;
}

ACE_Message_Block* encode(const ErrorFields& fields) {
    // The zero-filling allocator makes the alignment padding zero bytes.
    ACE_OutputCDR out(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(), nullptr, nullptr,
                      256, 1, 2);
    out.write_boolean(true);
    out.write_string(TYPE_TAG);
    out.write_ulong(fields.code);
    out.write_string(fields.description.c_str());
    out.write_string(fields.source.c_str());
    out.write_short(fields.attached ? 1 : 0);
    out.write_long(fields.appErrorCode);
    out.write_string(fields.appErrorMsg.c_str());
    out.write_string(fields.appErrorType.c_str());
    if (!out.good_bit()) raise(KELO_E_ALLOCATION, "ikeloMarshalException.encode", EXCEPTION_MARSHAL_UNIT, __LINE__);
    const size_t total = out.total_length();
    ACE_Message_Block* block = new (std::nothrow) SyncVorMessageBlock(total + 8);
    if (!block || !block->base() || block->space() < total) {
        if (block) block->release();
        raise(KELO_E_ALLOCATION, "ikeloMarshalException.alloc.block", EXCEPTION_MARSHAL_UNIT, __LINE__);
    }
    for (const ACE_Message_Block* part = out.begin(); part; part = part->cont())
        block->copy(part->rd_ptr(), part->length());
    return block;
}

// False when the block is short or malformed; every text is checked against
// the bytes left before it is read.
bool decode(ACE_InputCDR& in, ErrorFields& fields, std::string& tag) {
    ACE_CDR::Boolean littleEndian = false;
    if (!in.read_boolean(littleEndian)) return false;
    in.reset_byte_order(littleEndian ? ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN : ACE_CDR::BYTE_ORDER_BIG_ENDIAN);
    ACE_CString text[5];
    ACE_CDR::ULong code = 0;
    ACE_CDR::Short attached = 0;
    ACE_CDR::Long appErrorCode = 0;
    if (!vor::readText(in, text[0]) || !in.read_ulong(code) || !vor::readText(in, text[1]) ||
        !vor::readText(in, text[2]) || !in.read_short(attached) || !in.read_long(appErrorCode) ||
        !vor::readText(in, text[3]) || !vor::readText(in, text[4]))
        return false;
    tag = text[0].c_str();
    fields.code = code;
    fields.description = text[1].c_str();
    fields.source = text[2].c_str();
    fields.attached = attached != 0;
    fields.appErrorCode = appErrorCode;
    fields.appErrorMsg = text[3].c_str();
    fields.appErrorType = text[4].c_str();
    return true;
}
}  // namespace

int32_t ikeloMarshalException(IException* exception, ACE_Message_Block** out) {
    return runBoundary(EXCEPTION_MARSHAL_UNIT, __LINE__, [&]() -> int32_t {
        reportAssertion(exception != nullptr, "ikeloMarshalException[KELO_NULL_PTR != exception]", EXCEPTION_MARSHAL_UNIT, __LINE__);
        reportAssertion(out != nullptr, "ikeloMarshalException[KELO_NULL_PTR != mb]", EXCEPTION_MARSHAL_UNIT, __LINE__);
        if (!exception) raise(KELO_E_NULL_ARGUMENT, "ikeloMarshalException.exception", EXCEPTION_MARSHAL_UNIT, __LINE__);
        if (!out) raise(KELO_E_NULL_ARGUMENT, "ikeloMarshalException.mb", EXCEPTION_MARSHAL_UNIT, __LINE__);
        *out = nullptr;
        *out = encode(readFields(exception));
        return 0;
    });
}

int32_t ikeloUnmarshalException(const ACE_Message_Block* block, IException** out) {
    return runBoundary(EXCEPTION_MARSHAL_UNIT, __LINE__, [&]() -> int32_t {
        reportAssertion(block != nullptr, "ikeloUnmarshalException[KELO_NULL_PTR != mb]", EXCEPTION_MARSHAL_UNIT, __LINE__);
        reportAssertion(out != nullptr, "ikeloUnmarshalException[KELO_NULL_PTR != exception]", EXCEPTION_MARSHAL_UNIT, __LINE__);
        if (!block) raise(KELO_E_NULL_ARGUMENT, "ikeloUnmarshalException.mb", EXCEPTION_MARSHAL_UNIT, __LINE__);
        if (!out) raise(KELO_E_NULL_ARGUMENT, "ikeloUnmarshalException.exception", EXCEPTION_MARSHAL_UNIT, __LINE__);
        *out = nullptr;
        BlockInput input(*block);
        if (!input.stream()) raise(KELO_E_ALLOCATION, "ikeloUnmarshalException.alloc.stream", EXCEPTION_MARSHAL_UNIT, __LINE__);
        ErrorFields fields;
        std::string tag;
        if (!decode(*input.stream(), fields, tag))
            raise(KELO_E_UNEXPECTED, "ikeloUnmarshalException.block is short or malformed", EXCEPTION_MARSHAL_UNIT, __LINE__);
        reportAssertion(tag == TYPE_TAG, "ikeloUnmarshalException[type tag == KeloBaseErrorInfo::IException]", EXCEPTION_MARSHAL_UNIT,
                        __LINE__);

        InterfaceSmartPtr<IException> made;
        int32_t result = BaseErrorInfo::createInstance(IID_IException, reinterpret_cast<void**>(&made));
        if (result < 0 || !made)
            raise(result < 0 ? result : KELO_E_ALLOCATION, "ikeloUnmarshalException.create", EXCEPTION_MARSHAL_UNIT, __LINE__);
        exceptionMarshalCheck(made->setCode(static_cast<int32_t>(fields.code)), "ikeloUnmarshalException.setCode", __LINE__);
        exceptionMarshalCheck(made->setDescription(fields.description.c_str()), "ikeloUnmarshalException.setDescription", __LINE__);
        exceptionMarshalCheck(made->setSource(fields.source.c_str()), "ikeloUnmarshalException.setSource", __LINE__);
        exceptionMarshalCheck(made->setAttribute(ATTR_IS_APP_ERROR_ATTACHED, &fields.attached),
              "ikeloUnmarshalException.setAttribute.isAppErrorAttached", __LINE__);
        exceptionMarshalCheck(made->setAttribute(ATTR_APP_ERROR_CODE, &fields.appErrorCode),
              "ikeloUnmarshalException.setAttribute.appErrorCode", __LINE__);
        exceptionMarshalCheck(made->setAttribute(ATTR_APP_ERROR_MSG, fields.appErrorMsg.c_str()),
              "ikeloUnmarshalException.setAttribute.appErrorMsg", __LINE__);
        exceptionMarshalCheck(made->setAttribute(ATTR_APP_ERROR_TYPE, fields.appErrorType.c_str()),
              "ikeloUnmarshalException.setAttribute.appErrorType", __LINE__);
        *out = made.detach();
        return 0;
    });
}

}  // namespace kelo
