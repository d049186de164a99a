/*
 * Keeps profiles as XML files, one sub-directory per status, with a separate area for copies
 * awaiting clean-up. Texts are parsed and serialised again before they reach lum::writeDurably(),
 * so a profile that cannot be parsed does not replace a stored one. Inside, failures travel as
 * exceptions; methods that return codes catch them with VOR_GUARDED, while init(),
 * readApplicationProfile() and validateApplicationProfile() let them through. The object holds
 * only the directory and the schema location, and takes no lock, so callers must keep work on the
 * same profile from overlapping.
 */
#include "servers/lum/registry/FileConfigStorage.h"

#include "servers/lum/registry/DurableFile.h"
#include "common/logging/ErrorLog.h"
#include "servers/lum/support/LumErrors.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "servers/lum/registry/VorXmlQuery.h"
#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlText.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t XML_FAILED = static_cast<int32_t>(0xcd00ea61);
// Two levels deep, which is why the clean-up area is made with makeDirectories() and not with
// makeDirectoryLevel().
const char* const CLEANUP_SUBDIRECTORY = "pendingCleanup/default";
const char* const VERSION_PATH = "/Profile/Version";
const char* const GUID_PATH = "/Profile/ApplicationProfileGuid";

VOR_LOGGER(fileConfigStorageLogger, "lum.orkManager.LumFileConfigStorage")

// The director's login name, as the store's errors name it.
ACE_CString userName() {
    // Keeps the user field of the error texts filled when no login name can be found.
    const ACE_CString name = vor::getUserName();
    return name.length() > 0 ? name : ACE_CString("unknown");
}

bool exists(const ACE_CString& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

void logLastErrorWarn() { vor::logLastError(fileConfigStorageLogger(), log4cxx::Level::getWarn()); }

// Creates the one directory level (0700: profiles are the director's alone) when it is missing; raises 0xc80061b8.
void makeDirectoryLevel(const char* scope, const ACE_CString& directory) {
    if (exists(directory)) return;
    if (::mkdir(directory.c_str(), 0700) == 0) {
        LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << "Created new profiles location at: " << directory.c_str());
        return;
    }
    // Read before logging, since a later library call may change errno.
    const ACE_CString reason = lum::reasonText(errno);
    LOG4CXX_WARN(fileConfigStorageLogger(), scope << ": " << "Failed to create application profile location: " << directory.c_str()
                                 << ". " << reason.c_str());
    vor::throwError(lum::PROFILE_DIRECTORY_FAILED, "", VOR_LOCATION, {userName(), directory, reason});
}

// Creates missing parents too, and turns the creator's negative code back into an exception for
// the guard of the calling method.
void makeDirectories(const ACE_CString& directory) {
    if (VorDirectoryCreator::createDirectories(directory, 0775) < 0) vor::rethrowError(vor::takeLastError());
}

// The temporary name beside a target "<stem>.xml".
ACE_CString savingName(const ACE_CString& stem) { return stem + ".saving"; }

}  // namespace

FileConfigStorage::FileConfigStorage(const ACE_CString& profileDirectory, const ACE_CString& schemaLocation)
    : profileDirectory_(profileDirectory), schemaLocation_(schemaLocation) {}

ACE_CString FileConfigStorage::cleanupDirectory() const { return profileDirectory_ + "/" + CLEANUP_SUBDIRECTORY; }

void FileConfigStorage::init() { makeDirectoryLevel("FileConfigStorage::init()", profileDirectory_); }

// Stores the serialised form of the parsed text, not the caller's bytes. Both the status
// directories and the clean-up area are written through here; the stem is the file name without
// ".xml".
void FileConfigStorage::writeProfileFile(const ACE_CString& profile, const ACE_CString& directory,
                                         const ACE_CString& stem) {
    xercesc::MemBufFormatTarget parsed;
    VorXmlUtil::copyXml(*vor::memorySource(profile), parsed, schemaLocation_);
    // Checked before anything is written, so an empty result cannot replace a good file.
    if (parsed.getLen() == 0)
        vor::throwError(XML_FAILED, "", VOR_LOCATION, {"The profile could not be serialised: " + stem + ".xml"});
    if (lum::writeDurably(directory, stem + ".xml", savingName(stem),
                          reinterpret_cast<const char*>(parsed.getRawBuffer()), parsed.getLen()) != 0)
        vor::throwError(XML_FAILED, "", VOR_LOCATION,
                        {directory + "/" + stem + ".xml: " + lum::reasonText(errno)});
}

int32_t FileConfigStorage::saveApplicationProfile(const ACE_CString& name, const ACE_CString& subDirectory,
                                                  const ACE_CString& profile) {
    const char* scope = "FileConfigStorage::saveApplicationProfile()";
    return VOR_GUARDED([&]() -> int32_t {
        // Validation comes first, so a refused profile neither creates a directory nor touches the
        // stored file.
        if (VorXmlUtil::validateText(profile, schemaLocation_) < 0) vor::rethrowError(vor::takeLastError());
        const ACE_CString directory = profileDirectory_ + "/" + subDirectory;
        const ACE_CString target = directory + "/" + name + ".xml";
        makeDirectoryLevel(scope, directory);
        ACE_CString text = profile;
        ACE_CString version;
        // A new text without a version inherits the stored one: if the file on disk says 7 and the
        // text has no Version, it is saved with 7. A text with its own version keeps it, and a
        // first save has nothing to inherit.
        if (exists(target) && !VorXmlQuery().getValue(text.c_str(), VERSION_PATH, version)) {
            ACE_CString stored;
            // Read without a schema, so a stored file that no longer validates can still give its
            // version.
            if (VorXmlUtil::readXmlFile(target, stored, "") < 0) {
                // An unreadable old file does not stop the save; its error is removed so that it
                // does not linger in the thread.
                delete vor::takeLastError();
            } else if (VorXmlQuery().getValue(stored.c_str(), VERSION_PATH, version)) {
                ACE_CString carried;
                // The result goes into a separate string, so the text stays as it was when the
                // version cannot be set.
                if (VorXmlQuery().setValue(text.c_str(), VERSION_PATH, version.c_str(), carried)) text = carried;
            }
        }
        // The inner guard exists to log the failure here; it is then raised again and the outer
        // guard makes it the returned code.
        const int32_t written = VOR_GUARDED([&]() -> int32_t {
            writeProfileFile(text, directory, name);
            return 0;
        });
        if (written < 0) {
            logLastErrorWarn();
            vor::rethrowError(vor::takeLastError());
        }
        return 0;
    });
}

// Shared by the profile directories and the clean-up area. A file that is already gone counts as a
// failure, because unlink() then reports an error.
int32_t FileConfigStorage::deleteFile(const char* scope, const ACE_CString& path) {
    return VOR_GUARDED([&]() -> int32_t {
        if (::unlink(path.c_str()) == 0) return 0;
        const ACE_CString reason = lum::reasonText(errno);
        LOG4CXX_WARN(fileConfigStorageLogger(), scope << ": " << "Cannot delete application profile file: " << path.c_str() << ". "
                                     << reason.c_str());
        vor::throwError(lum::PROFILE_DELETE_FAILED, "", VOR_LOCATION, {userName(), path, reason});
    });
}

int32_t FileConfigStorage::deleteApplicationProfile(const ACE_CString& name, const ACE_CString& subDirectory) {
    return deleteFile("FileConfigStorage::deleteApplicationProfile()",
                      profileDirectory_ + "/" + subDirectory + "/" + name + ".xml");
}

// The target directory is created when needed, and a profile of the same name already in it is
// replaced by the rename.
int32_t FileConfigStorage::moveApplicationProfile(const ACE_CString& name, const ACE_CString& fromSubDirectory,
                                                  const ACE_CString& toSubDirectory) {
    const char* scope = "FileConfigStorage::moveApplicationProfile()";
    return VOR_GUARDED([&]() -> int32_t {
        const ACE_CString source = profileDirectory_ + "/" + fromSubDirectory + "/" + name + ".xml";
        const ACE_CString directory = profileDirectory_ + "/" + toSubDirectory;
        const ACE_CString target = directory + "/" + name + ".xml";
        makeDirectories(directory);
        // The temporary name is used only when the move has to copy across file systems.
        if (lum::moveDurably(source, directory, name + ".xml", savingName(name)) != 0) {
            const ACE_CString reason = lum::reasonText(errno);
            LOG4CXX_WARN(fileConfigStorageLogger(), scope << ": " << "Cannot rename application profile file from < " << source.c_str()
                                         << "> to <" << target.c_str() << ">. " << reason.c_str());
            vor::throwError(lum::PROFILE_MOVE_FAILED, "", VOR_LOCATION, {userName(), source, target, reason});
        }
        return 0;
    });
}

void FileConfigStorage::loadAllApplications(const ACE_CString& subDirectory, ProfileMap& profiles) {
    const char* scope = "FileConfigStorage::loadAllApplications()";
    const ACE_CString directory = profileDirectory_ + "/" + subDirectory;
    LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << "Application profiles found in " << directory.c_str() << ":");
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
    // A status whose directory was never created simply has no profiles; this is not an error.
    if (!listing) return;
    while (dirent* entry = ::readdir(listing.get())) {
        const ACE_CString file(entry->d_name);
        // The length test must come first: for a shorter name the unsigned subtraction would wrap.
        // The suffix test also passes over a leftover "app.saving" from an interrupted write,
        // while "app.xml" gives the name "app".
        if (file.length() < 4 || file.substring(file.length() - 4) != ".xml") continue;
        const ACE_CString name = file.substring(0, file.length() - 4);
        ACE_CString profile;
        if (VorXmlUtil::readXmlFile(directory + "/" + file, profile, schemaLocation_) < 0) {
            std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            if (error) vor::logError(fileConfigStorageLogger(), log4cxx::Level::getWarn(), *error);
            // One unreadable or invalid file is logged and left out, and the rest of the directory
            // still loads.
            continue;
        }
        // A name already in the caller's map is overwritten.
        profiles[name] = profile;
        LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << "Application name: " << name.c_str());
    }
}

// Turns the helper's negative code into an exception, so a normal return is never negative.
int32_t FileConfigStorage::validateApplicationProfile(const ACE_CString& profile) {
    const int32_t result = VorXmlUtil::validateText(profile, schemaLocation_);
    if (result < 0) vor::rethrowError(vor::takeLastError());
    return result;
}

void FileConfigStorage::readApplicationProfile(const ACE_CString& name, ACE_CString& profile) {
    // The path has no status sub-directory, unlike those of the save, delete and move methods.
    if (VorXmlUtil::readXmlFile(profileDirectory_ + "/" + name + ".xml", profile, "") < 0) {
        // The error is logged first, because takeLastError() below removes it from the thread.
        logLastErrorWarn();
        vor::rethrowError(vor::takeLastError());
    }
}

// Stores a copy built from the application's current name, GUID and profile text. The original
// file under its status directory is not touched.
int32_t FileConfigStorage::addAppProfileToCleanupDir(Ref<IApplication> application) {
    const char* scope = "FileConfigStorage::addAppProfileToCleanupDir";
    LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << " enter");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        ACE_CString name;
        ACE_CString guid;
        ACE_CString profile;
        application->getName(name);
        application->getProfileGuid(guid);
        application->getAppProfile(profile);
        const ACE_CString directory = cleanupDirectory();
        makeDirectories(directory);
        // The GUID in the name lets several generations of one application wait side by side:
        // "app" gives "app.<guid>.xml" for each GUID, and adding the same GUID again replaces the
        // copy.
        writeProfileFile(profile, directory, name + "." + guid);
        return 0;
    });
    if (result < 0) logLastErrorWarn();
    LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << " exit");
    return result;
}

// Rebuilds the file name from name and GUID exactly as addAppProfileToCleanupDir() forms it; the
// two must change together. The application's profile text is not needed.
int32_t FileConfigStorage::removeAppProfileFromCleanupDir(Ref<IApplication> application) {
    const char* scope = "FileConfigStorage::removeAppProfileFromCleanupDir";
    LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << " enter");
    ACE_CString name, guid;
    int32_t result = application->getName(name);
    // Each step runs only if the one before it succeeded, so no file is deleted under a half-known
    // name.
    if (result >= 0) result = application->getProfileGuid(guid);
    if (result >= 0) result = deleteFile(scope, cleanupDirectory() + "/" + name + "." + guid + ".xml");
    LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << " exit");
    return result;
}

int32_t FileConfigStorage::retrieveAppCleanupList(const ACE_CString&, VorMessageBlockVector& profiles) {
    const char* scope = "FileConfigStorage::retrieveAppCleanupList";
    LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << " enter");
    const ACE_CString directory = cleanupDirectory();
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
    // Without a clean-up directory the loop does not run, and the result is 0 with nothing
    // appended.
    while (listing) {
        dirent* entry = ::readdir(listing.get());
        if (!entry) break;
        const ACE_CString path = directory + "/" + entry->d_name;
        if (path.find(".xml") == ACE_CString::npos) continue;
        ACE_CString profile;
        if (VorXmlUtil::readXmlFile(path, profile, schemaLocation_) < 0) {
            std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            if (error) vor::logError(fileConfigStorageLogger(), log4cxx::Level::getWarn(), *error);
            continue;
        }
        // One byte more than the text, for its NUL: 500 characters need a block of 501.
        // ConfigManager::markAppCleaned() strips that NUL when such a block comes back.
        ACE_Message_Block* block = new ACE_Message_Block(profile.length() + 1);
        if (block->copy(profile.c_str(), profile.length() + 1) != 0) {
            VorErrorInfo error(lum::CLEANUP_COPY_FAILED, VOR_LOCATION, "", "",
                               vor::ArgList{lum::reasonText(errno)});
            vor::logError(fileConfigStorageLogger(), log4cxx::Level::getWarn(), error);
        }
        // The vector receives a raw pointer that is not released here.
        profiles.push_back(block);
    }
    LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << " exit");
    return 0;
}

int32_t FileConfigStorage::updateApplicationProfileGuid(ACE_CString& profile, const ACE_CString& guid) {
    const char* scope = "FileConfigStorage::updateApplicationProfileGuid";
    LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << " enter");
    ACE_CString updated;
    // The caller's text is replaced only when the GUID was set; otherwise it stays unchanged, and
    // the result is 0 in both cases.
    if (VorXmlQuery().setValue(profile.c_str(), GUID_PATH, guid.c_str(), updated)) profile = updated;
    LOG4CXX_DEBUG(fileConfigStorageLogger(), scope << ": " << " exit");
    return 0;
}
