// The record factory of the record maps: the record types the director keeps.
#include "common/persist/IPersistable.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/orks/LumApplicationPersistInfo.h"
#include "base/VorException.h"
#include "servers/lum/orks/VorPersistableMap.h"

#include <log4cxx/logger.h>

IPersistable* IPersistable::create(const ACE_CString& typeName) {
    IPersistable* record = nullptr;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (typeName != LumApplicationPersistInfo::TYPE_NAME)
            vor::throwError(persistmap::UNKNOWN_RECORD_TYPE, "", vor::location("IPersistable", __LINE__),
                            {typeName});
        record = new LumApplicationPersistInfo();
        return 0;
    });
    if (result < 0)
        vor::logLastError(log4cxx::Logger::getLogger("lum.persistence.IPersistable"), log4cxx::Level::getWarn());
    return record;
}
