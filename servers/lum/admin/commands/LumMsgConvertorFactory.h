#ifndef SERVERS_LUM_LUMMSGCONVERTORFACTORY_H
#define SERVERS_LUM_LUMMSGCONVERTORFACTORY_H

#include "servers/lum/admin/commands/LumIMsgConvertor.h"

#include <cstdint>
#include <map>
#include <mutex>

// Chooses the convertor for an answer: message type 1 (session records), 2
// (task records) or 0 (none), the requester's version and the records'
// version. A convertor is made once per triple and kept for the process.
class LumMsgConvertorFactory {
public:
    LumMsgConvertorFactory() = default;
    LumMsgConvertorFactory(const LumMsgConvertorFactory&) = delete;
    LumMsgConvertorFactory& operator=(const LumMsgConvertorFactory&) = delete;
    // Leaves the text as it is.
    class NoopConvertor : public LumIMsgConvertor {
    public:
        int32_t ConvertedMsg(ACE_CString& out, const ACE_CString& in) override;
    };

    static LumMsgConvertorFactory* instance();

    // Never fails. Equal versions and unknown types get a fresh NoopConvertor
    // that is not kept (an unknown type is logged at INFO).
    Ref<LumIMsgConvertor> getConvertor(int32_t messageType, int32_t toVersion, int32_t fromVersion);

private:
    typedef std::map<int32_t, Ref<LumIMsgConvertor>> ByRecordsVersion;
    typedef std::map<int32_t, ByRecordsVersion> ByRequestVersion;

    std::mutex lock_;
    std::map<int32_t, ByRequestVersion> cache_;
};

#endif
