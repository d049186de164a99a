#ifndef SERVERS_LUM_LUMMSGCONVERTORFACTORY_H
#define SERVERS_LUM_LUMMSGCONVERTORFACTORY_H

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

// Turns the rendered records of a view answer into the requester's schema
// version: `ConvertedMsg` takes the text and gives it back converted.
class LumMsgSchemaConvertor {
public:
    virtual ~LumMsgSchemaConvertor() = default;
    // 0, or negative with the error as the thread's last error.
    virtual int32_t ConvertedMsg(const ACE_CString& in, ACE_CString& out) = 0;
};

// Makes one convertor per (message type, requested version, records
// version) and keeps it. Until the conversions exist every triple gets the
// convertor that leaves the text as it is.
class LumMsgConvertorFactory {
public:
    static LumMsgSchemaConvertor* getConvertor(int32_t messageType, int32_t requestVersion, int32_t recordsVersion);

private:
    typedef std::tuple<int32_t, int32_t, int32_t> Key;
    static std::mutex lock_;
    static std::map<Key, std::unique_ptr<LumMsgSchemaConvertor>> convertors_;
};

#endif
