#include "ExceptionTranslation.h"

#include "ApiRaise.h"
#include "AppErrorAttributes.h"
#include "BaseErrorInfo.h"
#include "ErrorBoundary.h"
#include "ExceptionMarshal.h"
#include "InterfaceIds.h"
#include "KeloEntryPoints.h"
#include "KeloI18n.h"
#include "VorException.h"

#include <memory>

namespace kelo {

namespace {
const char EXCEPTION_TRANSLATION_UNIT[] = "KeloInternalUtils";

void exceptionTranslationCheck(int32_t result, const char* what, long line) { reportAssertion(result >= 0, what, EXCEPTION_TRANSLATION_UNIT, line); }

// The translations keep nothing as the thread's last exception: what a
// callee left there on failure is dropped.
void dropLastException() {
    InterfaceSmartPtr<IException> dropped;
    keloGetException(&dropped);
}

int32_t reported(int32_t result) {
    reportAssertion(result >= 0, "ikeloTranslateException.failed", EXCEPTION_TRANSLATION_UNIT, __LINE__);
    return result;
}
}  // namespace

int32_t ikeloTranslateException(const IVorErrorInfo* error, IException** out) {
    return reported(runShortGuard([&]() -> int32_t {
        if (!out || !error) return KELO_E_UNEXPECTED;
        *out = nullptr;
        InterfaceSmartPtr<IException> made;
        const ACE_Message_Block* data = error->getData();
        int32_t result = data && data->total_length() != 0
                             ? ikeloUnmarshalException(data, &made)
                             : BaseErrorInfo::createInstance(IID_IException, reinterpret_cast<void**>(&made));
        if (result < 0) {
            dropLastException();
            return result;
        }
        if (!made) return KELO_E_UNEXPECTED;
        exceptionTranslationCheck(made->setCode(error->getCode()), "ikeloTranslateException.setCode", __LINE__);
        ACE_CString text;
        if (KeloI18n::instance()->i18n(messageIdOf(error->getCode()), error->getArguments(), text) == 0)
            exceptionTranslationCheck(made->setDescription(text.c_str()), "ikeloTranslateException.setDescription", __LINE__);
        else
            delete vor::takeLastError();
        exceptionTranslationCheck(made->setSource(error->getLocation().c_str()), "ikeloTranslateException.setSource", __LINE__);
        const bool applyDebugAction = error->getFlag();
        exceptionTranslationCheck(made->setAttribute(ATTR_APPLY_DEBUG_ACTION, &applyDebugAction),
              "ikeloTranslateException.setAttribute.ApplyDebugAction", __LINE__);
        *out = made.detach();
        return 0;
    }));
}

int32_t ikeloTranslateException(IException* exception, IVorErrorInfo** out) {
    return reported(runShortGuard([&]() -> int32_t {
        if (!out || !exception) return KELO_E_UNEXPECTED;
        *out = nullptr;
        std::unique_ptr<VorErrorInfo> record(new (std::nothrow) VorErrorInfo());
        if (!record) return KELO_E_UNEXPECTED;
        int32_t code = KELO_E_UNEXPECTED;
        const char* description = nullptr;
        const char* source = nullptr;
        exceptionTranslationCheck(exception->getCode(&code), "ikeloTranslateException.getCode", __LINE__);
        exceptionTranslationCheck(exception->getDescription(&description), "ikeloTranslateException.getDescription", __LINE__);
        exceptionTranslationCheck(exception->getSource(&source), "ikeloTranslateException.getSource", __LINE__);
        const ACE_CString descriptionText(description ? description : "");
        record->set(code, source ? source : "", "IException", "", vor::ArgList{descriptionText});

        bool applyDebugAction = true;
        exception->getAttribute(ATTR_APPLY_DEBUG_ACTION, &applyDebugAction);
        record->setFlag(applyDebugAction);
        bool attached = false;
        exception->getAttribute(ATTR_IS_APP_ERROR_ATTACHED, &attached);
        if (attached) {
            const char* appErrorMsg = nullptr;
            exception->getAttribute(ATTR_APP_ERROR_MSG, &appErrorMsg);
            record->setMessage(appErrorMsg ? appErrorMsg : "");
            ACE_Message_Block* block = nullptr;
            if (ikeloMarshalException(exception, &block) < 0) dropLastException();
            reportAssertion(block != nullptr, "::ikeloTranslateException[KELO_NULL_PTR != mbAppError]", EXCEPTION_TRANSLATION_UNIT,
                            __LINE__);
            if (block) {
                record->setData(block);  // keeps its own copy
                block->release();
            }
        } else {
            record->setMessage(descriptionText);
        }
        *out = record.release();
        return 0;
    }));
}

}  // namespace kelo
