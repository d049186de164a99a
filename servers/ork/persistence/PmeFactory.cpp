/*
 * Turns a type number into a new media element on the factory's configuration. RollingFilePme
 * comes back here with its own factory for its sub-files, asking for the plain file type.
 */
#include "servers/ork/persistence/PmeFactory.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/persistence/FilePme.h"
#include "servers/ork/persistence/MethodTrace.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "servers/ork/persistence/RollingFilePme.h"
#include "servers/ork/persistence/SimplePme.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <new>

namespace {

enum PmeType { SIMPLE = 0, PLAIN_FILE = 1, PME_ROLLING_FILE = 2 };

VOR_LOGGER_REF(pmeFactoryLogger, "ork.paging.PmeFactory")

}  // namespace

Ref<IPhysicalMediaElement> PmeFactory::getPmePtr(int32_t type, const ACE_CString& name) {
    MethodTrace trace(pmeFactoryLogger(), log4cxx::Level::getDebug(), "PmeFactory::getPmePtr");
    // Set before an unknown type is replaced, so the trace shows what the caller asked for.
    if (trace.enabled())
        trace.setExitText(std::string(" with the requested PME type: ") + toString(type).c_str());
    if (type != SIMPLE && type != PLAIN_FILE && type != PME_ROLLING_FILE) {
        // An unknown type is not fatal: the store gets the default element.
        (void)VOR_GUARDED([&]() -> int32_t {
            vor::throwError(persist_error::UNKNOWN_PME_TYPE, "", VOR_LOCATION, vor::ArgList{toString(type)});
        });
        // Raised under the guard and taken here, the error is logged like any other but does not
        // reach the caller.
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(pmeFactoryLogger(), log4cxx::Level::getWarn(), *error);
        type = PME_ROLLING_FILE;
    }
    try {
        switch (type) {
        case SIMPLE:
            return new SimplePme(name, configuration_);
        case PLAIN_FILE:
            return new FilePme(name, configuration_);
        default:
            return new RollingFilePme(name, configuration_);
        }
    } catch (const std::bad_alloc&) {
        // Only lack of memory becomes an empty Ref, including the bad_alloc RollingFilePme raises
        // for a sub-file it could not get; other exceptions pass on.
        return Ref<IPhysicalMediaElement>();
    }
}

Ref<IPhysicalMediaElement> PmeFactory::getPmePtr(int32_t type) { return getPmePtr(type, "DefaultPersistFile.dat"); }
