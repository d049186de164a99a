#include "SDK/COM/ComError.h"

#include "SDK/base/public/IException.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelocom {

const char* const kUnexpectedExceptionText =
    "Unexpected exception caught in the Voralis COM Interface. No further details are available.";
const char* const kNotAttachedText = "The object is not attached to a Voralis API object.";

namespace {

const int32_t kNoDetailCode = static_cast<int32_t>(0x80000001u);
const char* const kNoDetailText = "no exception detail available";

// The description of kelobase's last exception on this thread (taken from
// its slot), or the fallback text.
std::string lastKeloDescription(const char* sourceFile, int line) {
    kelo::IException* exception = nullptr;
    if (keloGetException(&exception) < 0 || !exception) {
        exception = nullptr;
        if (keloCreateException(kNoDetailCode, kNoDetailText, sourceFile, line, &exception) < 0 || !exception)
            return kNoDetailText;
    }
    const char* description = nullptr;
    std::string text;
    if (exception->getDescription(&description) >= 0 && description) text = description;
    exception->Release();
    return text;
}

}  // namespace

ComError::ComError(HRESULT hr, IErrorInfo* errorInfo) : hr_(hr), errorInfo_(errorInfo) {}

ComError::ComError(const ComError& other) : hr_(other.hr_), errorInfo_(other.errorInfo_) {
    if (errorInfo_) errorInfo_->AddRef();
}

ComError::~ComError() {
    if (errorInfo_) errorInfo_->Release();
}

IErrorInfo* makeErrorInfo(const std::string& description) {
    ICreateErrorInfo* created = nullptr;
    if (FAILED(CreateErrorInfo(&created)) || !created) return nullptr;
    std::u16string wide = Utf8ToOle(description);
    created->SetDescription(wide.c_str());
    void* errorInfo = nullptr;
    created->QueryInterface(IID_IErrorInfo, &errorInfo);
    created->Release();
    return static_cast<IErrorInfo*>(errorInfo);
}

void RaiseKeloError(int32_t, const char* sourceFile, int line) {
    throw ComError(E_FAIL, makeErrorInfo(lastKeloDescription(sourceFile, line)));
}

void RaiseComError(HRESULT hr, const std::string& message, const char*, int) {
    throw ComError(hr, makeErrorInfo(message));
}

HRESULT reportCurrentException() {
    try {
        try {
            throw;
        } catch (const ComError& error) {
            SetErrorInfo(0, error.errorInfo());
            return error.hr();
        } catch (...) {
            IErrorInfo* errorInfo = makeErrorInfo(kUnexpectedExceptionText);
            SetErrorInfo(0, errorInfo);
            if (errorInfo) errorInfo->Release();
            return E_FAIL;
        }
    } catch (...) {
        return E_FAIL;  // not even the error object could be made
    }
}

}  // namespace kelocom
