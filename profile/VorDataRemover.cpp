#include "profile/VorDataRemover.h"

#include "common/logging/ErrorLog.h"
#include "profile/PagingConfiguration.h"
#include "profile/StoreFileNames.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

VOR_LOGGER(vorDataRemoverLogger, "servers.common.utils.VorDataRemover")

bool isDirectory(const ACE_CString& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool startsWith(const char* name, const ACE_CString& stem) {
    return ACE_OS::strncmp(name, stem.c_str(), stem.length()) == 0;
}

// The paths of the directory's entries whose names begin with the stem. Matching
// only at the start keeps the files of an application whose stem merely
// contains this one (another name ending in this name) out of reach.
std::vector<ACE_CString> filesOfStem(const ACE_CString& directory, const ACE_CString& stem) {
    std::vector<ACE_CString> paths;
    DIR* listing = ::opendir(directory.c_str());
    if (!listing) return paths;
    while (const dirent* entry = ::readdir(listing)) {
        if (startsWith(entry->d_name, stem)) paths.push_back(directory + "/" + entry->d_name);
    }
    ::closedir(listing);
    return paths;
}

// True unless the file is still there after the attempt; one that someone
// else deleted in the meantime counts as removed.
bool removeFile(const ACE_CString& path) {
    if (::unlink(path.c_str()) == 0) return true;
    struct stat info;
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace

int32_t VorDataRemover::removeData(const Ref<IApplicationProfile>& profile, bool& allRemoved) {
    LOG4CXX_DEBUG(vorDataRemoverLogger(), "VorDataRemover::removeData enter");
    allRemoved = true;
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (!profile) throw std::invalid_argument("VorDataRemover::removeData: no application profile");
        for (size_t i = 0; i < vor::STORE_KIND_COUNT; ++i) {
            const ACE_CString kind(vor::STORE_KINDS[i].name);
            PagingConfiguration settings;
            profile->getPagingConfiguration(kind, settings);
            ACE_CString prefix = vor::joinName(profile->getApplicationName(), profile->getApplicationProfileGuid());
            ACE_CString stem = vor::storeFileStem(kind, prefix);
            const ACE_CString& directory = settings.getPath();

            if (!isDirectory(directory)) {
                LOG4CXX_DEBUG(vorDataRemoverLogger(), "VorDataRemover::removeData Trying to clean up " << kind
                                            << " files, but directory " << directory << " does not exist");
                allRemoved = false;
                continue;
            }
            for (const ACE_CString& path : filesOfStem(directory, stem)) {
                if (removeFile(path)) continue;
                LOG4CXX_DEBUG(vorDataRemoverLogger(), "VorDataRemover::removeData Failed to delete file : " << path);
                allRemoved = false;
            }
        }
        return 0;
    });
    if (result < 0) vor::logLastError(vorDataRemoverLogger(), log4cxx::Level::getWarn());
    LOG4CXX_DEBUG(vorDataRemoverLogger(), "VorDataRemover::removeData exit");
    return result;
}
