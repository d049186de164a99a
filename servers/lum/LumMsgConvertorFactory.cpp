#include "LumMsgConvertorFactory.h"

namespace {
class UnchangedConvertor : public LumMsgSchemaConvertor {
public:
    int32_t ConvertedMsg(const ACE_CString& in, ACE_CString& out) override {
        if (&in != &out) out = in;
        return 0;
    }
};
}  // namespace

std::mutex LumMsgConvertorFactory::lock_;
std::map<LumMsgConvertorFactory::Key, std::unique_ptr<LumMsgSchemaConvertor>> LumMsgConvertorFactory::convertors_;

LumMsgSchemaConvertor* LumMsgConvertorFactory::getConvertor(int32_t messageType, int32_t requestVersion,
                                                            int32_t recordsVersion) {
    std::lock_guard<std::mutex> guard(lock_);
    std::unique_ptr<LumMsgSchemaConvertor>& convertor = convertors_[Key(messageType, requestVersion, recordsVersion)];
    if (!convertor) convertor.reset(new UnchangedConvertor());
    return convertor.get();
}
