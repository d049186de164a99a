#include "servers/ork/persistence/ConfigurationManager.h"

#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "profile/StoreFileNames.h"
#include "base/TextUtil.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

const uint64_t ELEMENT_BYTES = uint64_t(1) << 32;   // what one element's blocks may span
const uint64_t MAX_BLOCKS_PER_PME = 0x400000;       // 2^22: the block bits of a cookie
const uint64_t MAX_SUBFILE_BYTES = 2147483647;      // a rolling sub-file stays below 2 GiB
const uint64_t MAX_PMES = 256;                      // the element bits of a cookie
const uint64_t MAX_FILES = 1000;                    // element files of one store
const uint32_t FOOTER_SIZE = 32;
const int32_t ROLLING_FILE = 2;
// The largest block size whose block (payload and footer) fits one rolling sub-file.
const uint64_t MAX_BLOCK_SIZE = (MAX_SUBFILE_BYTES - FOOTER_SIZE) / 8 * 8;

VOR_LOGGER_REF(configurationManagerLogger, "ork.paging.ConfigurationManager")

ACE_CString configurationManagerDecimal(uint64_t value) { return toString(static_cast<unsigned long long>(value)); }

}  // namespace

ConfigurationManager::ConfigurationManager(const ACE_CString& storeName, const PagingConfiguration& settings)
    : storeName_(storeName), pmeType_(settings.getPmeType()), settings_(settings) {}

void ConfigurationManager::init() {
    const uint64_t blockSize = settings_.getBlockSize();
    const uint64_t payload = (blockSize + 7) / 8 * 8;
    // A payload of 0 would divide by zero when messages are cut into blocks.
    if (blockSize == 0 || payload > MAX_BLOCK_SIZE)
        vor::throwError(persist_error::BAD_BLOCK_SIZE, "", VOR_LOCATION,
                        vor::ArgList{configurationManagerDecimal(blockSize), storeName_, configurationManagerDecimal(MAX_BLOCK_SIZE)});
    payloadSize_ = static_cast<uint32_t>(payload);
    const uint64_t real = payload + FOOTER_SIZE;
    realBlockSize_ = static_cast<uint32_t>(real);

    const ACE_CString& path = settings_.getPath();
    directory_ = path.length() > 0 && path[path.length() - 1] == '/' ? path : path + "/";
    fileName_ = directory_ + vor::storeFileStem(storeName_, vor::joinName(applicationName_, profileGuid_));
    makeDirectory();

    const uint64_t blocksPerPme = std::min(ELEMENT_BYTES / real, MAX_BLOCKS_PER_PME);
    uint64_t subfilesPerPme = 1;
    uint64_t pmeSize = blocksPerPme * real;
    if (pmeType_ == ROLLING_FILE) {
        const uint64_t subfileBlocks = std::min(blocksPerPme, MAX_SUBFILE_BYTES / real);
        pmeSize = subfileBlocks * real;
        subfilesPerPme = (blocksPerPme * real + pmeSize - 1) / pmeSize;
    }
    const uint64_t blocks = std::min({settings_.getDiskSpace() / real, blocksPerPme * MAX_PMES,
                                      blocksPerPme * (MAX_FILES / subfilesPerPme), settings_.getBitmapBits()});

    blocksPerPme_ = static_cast<uint32_t>(blocksPerPme);
    pmeSize_ = pmeSize;
    pmes_ = static_cast<uint32_t>((blocks + blocksPerPme - 1) / blocksPerPme);
    const uint64_t rest = blocks % blocksPerPme;
    blocksInLastPme_ = static_cast<uint32_t>(rest == 0 ? blocksPerPme : rest);
    totalUsableDiskSpace_ = blocks * real;

    if (log4cxx::Logger::isDebugEnabledFor(configurationManagerLogger())) {
        std::ostringstream line;
        line << "ConfigurationManager::init" << " exit: RealBlockSize<" << realBlockSize_ << "> Blocks <" << blocks
             << "> Pmes <" << pmes_ << "> BlocksPerPme<" << blocksPerPme_ << "> TotalUsableDiskSpace <"
             << totalUsableDiskSpace_ << ">";
        LOG4CXX_DEBUG(configurationManagerLogger(), line.str());
    }
}

void ConfigurationManager::makeDirectory() const {
    if (VorDirectoryCreator::createDirectories(directory_, 0775) == 0) return;
    std::unique_ptr<IVorErrorInfo> cause(vor::takeLastError());
    ACE_CString causeText;
    if (cause) {
        vor::logError(configurationManagerLogger(), log4cxx::Level::getError(), *cause);
        causeText = vor::formatMessageArgs(static_cast<int32_t>(vor::messageId(cause->getCode())),
                                           cause->getArguments());
    }
    vor::throwError(persist_error::STORE_DIRECTORY_FAILED, "", VOR_LOCATION,
                    vor::ArgList{causeText, applicationName_});
}
