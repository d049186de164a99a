/*
 * Rewrites the version stamps in a profile text and moves the repository's package links to match.
 * A run starts with init, which looks up the repository's address through rud, connects and logs
 * on; doPackageVersion then cleans the text, reads its packages, collects versions and existing
 * links, and only then changes links. The package list and application name it leaves behind are
 * what undoPackageVersion works from. Errors are thrown inside VOR_GUARDED blocks and come out as
 * negative results, which the callers pass on at once.
 */
#include "servers/lum/registry/BaxPackageSync.h"

#include "profile/ApplicationProfile.h"
#include "base/ErrorCodes.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "base/VorException.h"
#include "common/logging/VorTraceDebugger.h"
#include "solo/librud/rud.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <cstdlib>
#include <memory>

namespace {

VOR_LOGGER(baxPackageSyncLogger, "lum.configManager.BaxPackageSync")

const int32_t REPOSITORY_UNREACHABLE = static_cast<int32_t>(0xC80062D2u);  // 25298: address
// The top bit of these codes is set, so as int32_t they are negative and satisfy the "result < 0"
// checks. The low 16 bits are the number noted beside each: 0x62D3 is 25299.
const int32_t RUD_NOT_OPENED = static_cast<int32_t>(0xC80062D3u);          // 25299
const int32_t REPOSITORY_NOT_LOCATED = static_cast<int32_t>(0xC80062D4u);  // 25300
const int32_t STAMP_NOT_CLOSED = static_cast<int32_t>(0xC80062D5u);        // 25301
const int32_t PACKAGE_NOT_DEPLOYED = static_cast<int32_t>(0xC80062D6u);    // 25302: package, consumer

const char* const REPOSITORY_ENTRY = "BAX_DEPLOY";
// These texts must agree with what appendPackageVersionTag writes, or clearVersionInfo no longer
// finds older stamps. The space at the end keeps longer element names that begin the same way from
// matching.
const char* const STAMP_OPEN = "<PackageVersion ";
const char* const STAMP_CLOSE = "</PackageVersion>";
const char* const SHORT_CLOSE = "/>";
const char* const PROFILE_CLOSE = "</Profile>";

// Raises a client's error object; nothing when there is none.
void raiseIfError(IVorErrorInfo* error) {
    if (error) vor::rethrowError(error);
}

// A text as an XML attribute value: a name such as "a&b" must leave a
// profile that still parses.
ACE_CString attributeValue(const ACE_CString& text) {
    // One pass over the source text, so the ampersands that the replacements bring in are not
    // escaped again.
    ACE_CString escaped;
    for (size_t i = 0; i < text.length(); ++i) {
        switch (text[i]) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default: escaped += text[i];
        }
    }
    return escaped;
}

// Frees what rud_locate handed out, on a throw as well: first what the record points to, then the
// record itself. The reverse order would read freed memory.
struct ClientInfoRelease {
    rud_clientinfo*& info;
    ~ClientInfoRelease() {
        if (!info) return;
        rud_clear_clientinfo(info);
        std::free(info);
    }
};

}  // namespace

BaxPackageSync::BaxPackageSync() = default;

BaxPackageSync::~BaxPackageSync() {
    if (repository_) repository_->destroy();
}

int32_t BaxPackageSync::getBaxUrlFromRud(ACE_CString& url) {
    const char* scope = "BaxPackageSync::getBaxUrlFromRud()";
    VorTraceDebugger trace(baxPackageSyncLogger(), scope);
    return VOR_GUARDED([&]() -> int32_t {
        rud_handle* handle = rud_open(nullptr);
        if (handle == nullptr) {
            LOG4CXX_WARN(baxPackageSyncLogger(), scope << ": " << "Can not connect to rud.");
            vor::throwError(RUD_NOT_OPENED, "", VOR_LOCATION);
        }
        rud_clientinfo* info = nullptr;
        const int located = rud_locate(handle, REPOSITORY_ENTRY, &info);
        {
            // The inner block ends the record's life only after the description has been copied
            // into url.
            ClientInfoRelease release{info};
            if (located >= 1 && info && info->description) url = info->description;
        }
        // Closed before the result is checked, because the throw below would otherwise skip it.
        rud_close(handle);
        if (located < 1) {
            LOG4CXX_WARN(baxPackageSyncLogger(), scope << ": " << "Can not locate the BAX.");
            vor::throwError(REPOSITORY_NOT_LOCATED, "", VOR_LOCATION);
        }
        return 0;
    });
}

int32_t BaxPackageSync::init(const ACE_CString& consumerId, const VorData& credential) {
    const char* scope = "BaxPackageSync::init()";
    VorTraceDebugger trace(baxPackageSyncLogger(), scope);
    consumerId_ = consumerId;
    ACE_CString url;
    const int32_t located = getBaxUrlFromRud(url);
    if (located < 0) return located;
    return VOR_GUARDED([&]() -> int32_t {
        // A repeated init drops the earlier connection before it makes a new one.
        if (repository_) repository_->destroy();
        repository_ = new RepositoryServiceStub::RepositoryService();
        if (repository_->connect(url, true, 0) != 0) {
            repository_->destroy();
            // Null is how the other methods recognise that there is no connection:
            // undoPackageVersion then does nothing, while getBAXVersionInfo raises an error.
            repository_ = nullptr;
            LOG4CXX_WARN(baxPackageSyncLogger(), scope << ": " << "Can not connect to the BAX at " << url.c_str());
            vor::throwError(REPOSITORY_UNREACHABLE, "", VOR_LOCATION, {url});
        }
        ACE_CString token;
        ACE_CString user;
        const ACE_CString credentialText(credential.data() ? credential.data() : "");
        // A failed logon leaves repository_ set; the destructor or the next init destroys it.
        raiseIfError(repository_->logon(credentialText, consumerId_, token, user, 0));
        return 0;
    });
}

// Has no guard of its own, so both callers wrap it in VOR_GUARDED to turn a throw into a result.
void BaxPackageSync::buildPackageList(const ACE_CString& profile) {
    packageListBuilt_ = true;
    // The extra byte carries the terminating null along with the text.
    ACE_Message_Block block(profile.length() + 1);
    block.copy(profile.c_str(), profile.length() + 1);
    Ref<ApplicationProfile> model(new ApplicationProfile());
    // A text the model cannot read leaves no name and no services.
    model->init(&block);
    // Drops the error a failed parse may have left for this thread, so that it is not taken for
    // the outcome of a later step. Deleting null is harmless when there was none.
    delete vor::takeLastError();
    applicationName_ = model->getApplicationName();
    createPackageList(model->getServices());
}

// The order matters. Old stamps go before the text is parsed, and versions are collected before
// any link changes, so a package that is not deployed fails the call with the links untouched,
// though the text has already lost its stamps. With A and B linked and a profile naming B and C, A
// and B are unlinked, then B and C are linked.
int32_t BaxPackageSync::doPackageVersion(ACE_CString& profile) {
    VorTraceDebugger trace(baxPackageSyncLogger(), "BaxPackageSync::doPackageVersion()");
    int32_t result = clearVersionInfo(profile);
    if (result < 0) return result;
    result = VOR_GUARDED([&]() -> int32_t {
        buildPackageList(profile);
        return 0;
    });
    if (result < 0) return result;
    ACE_CString stamps;
    PackageList linked;
    result = getBAXVersionInfo(stamps, linked);
    if (result < 0) return result;
    result = unlinkBAXPackages(linked, applicationName_);
    // A profile without packages ends here, with its old links removed and no stamps.
    if (result < 0 || packageList_.empty()) return result;
    result = appendPackageVersions(profile, stamps);
    if (result < 0) return result;
    return linkBAXPackages(packageList_, applicationName_);
}

int32_t BaxPackageSync::undoPackageVersion(const ACE_CString& profile) {
    VorTraceDebugger trace(baxPackageSyncLogger(), "BaxPackageSync::undoPackageVersion()");
    if (repository_ == nullptr) return 0;
    // The flag, not an empty list, tells whether a text was read: a profile that names no packages
    // also gives an empty list.
    if (!packageListBuilt_) {
        const int32_t built = VOR_GUARDED([&]() -> int32_t {
            buildPackageList(profile);
            return 0;
        });
        if (built < 0) return built;
    }
    if (packageList_.empty()) return 0;
    // The list is filled before any linking, so after a run that failed partway this also covers
    // packages not linked yet. Links that the run removed are not restored.
    return unlinkBAXPackages(packageList_, applicationName_);
}

int32_t BaxPackageSync::clearVersionInfo(ACE_CString& profile) {
    const char* scope = "BaxPackageSync::clearVersionInfo()";
    VorTraceDebugger trace(baxPackageSyncLogger(), scope);
    return VOR_GUARDED([&]() -> int32_t {
        const size_t first = profile.find(STAMP_OPEN);
        if (first == ACE_CString::npos) return 0;
        const char* closing = STAMP_CLOSE;
        size_t found = profile.find(closing, first);
        // The long closing form is tried first; the short one is used only when the long one
        // occurs nowhere after the first stamp. The form chosen here serves for the later stamps
        // too.
        if (found == ACE_CString::npos) {
            closing = SHORT_CLOSE;
            found = profile.find(closing, first);
        }
        if (found == ACE_CString::npos) {
            LOG4CXX_WARN(baxPackageSyncLogger(), scope << ": " << "Can not remove package version element from app profile.");
            vor::throwError(STAMP_NOT_CLOSED, "", VOR_LOCATION);
        }
        const size_t closingLength = ACE_OS::strlen(closing);
        size_t end = found + closingLength;
        // Moves end past the last stamp, so the cut is one range from the first stamp on,
        // including whatever stands between stamps. With first at 10 and two stamps of 50
        // characters, each followed by a line feed, end goes from 60 to 111, then to 112 for the
        // last line feed; 102 characters go.
        for (;;) {
            const size_t open = profile.find(STAMP_OPEN, end);
            if (open == ACE_CString::npos) break;
            const size_t close = profile.find(closing, open);
            if (close == ACE_CString::npos) break;
            end = close + closingLength;
        }
        // Stamping writes a line feed after each stamp; any other character
        // after the last one is the profile's own and stays.
        if (end < profile.length() && profile[end] == '\n') ++end;
        profile = profile.substring(0, first) + profile.substring(end);
        return 0;
    });
}

int32_t BaxPackageSync::createPackageList(const IApplicationProfile::ServiceMap& services) {
    VorTraceDebugger trace(baxPackageSyncLogger(), "BaxPackageSync::createPackageList()");
    packageList_.clear();
    // Two services naming the same package give two entries, and so two stamps and two link calls.
    for (const auto& service : services)
        if (service.second.packageName.length() > 0) packageList_.push_back(service.second.packageName);
    return 0;
}

int32_t BaxPackageSync::getBAXVersionInfo(ACE_CString& stamps, PackageList& linked) {
    const char* scope = "BaxPackageSync::getBAXVersionInfo()";
    VorTraceDebugger trace(baxPackageSyncLogger(), scope);
    return VOR_GUARDED([&]() -> int32_t {
        linked.clear();
        if (repository_ == nullptr) vor::throwError(REPOSITORY_NOT_LOCATED, "", VOR_LOCATION);
        corvCDRMarshal::Owned<RepositoryAppList> list;
        raiseIfError(repository_->getModuleList(list, 0));
        // No list and no error counts as success, with nothing stamped and nothing reported as
        // linked.
        if (!list) return 0;
        for (const ACE_CString& package : packageList_) {
            bool stamped = false;
            // The first entry of that name not marked removed supplies the version. If version 1
            // is removed and version 2 follows, the stamp says 2.
            for (int32_t i = 0; i < list->getCount() && !stamped; ++i) {
                if (list->getPackageName(i) != package || list->isRemoved(i)) continue;
                stamped = appendPackageVersionTag(package, list->getVersion(i), stamps) >= 0;
                if (!stamped) break;
            }
            if (!stamped) {
                LOG4CXX_WARN(baxPackageSyncLogger(), scope << ": " << "Package not deployed " << package.c_str() << ", consumerId "
                                             << consumerId_.c_str());
                vor::throwError(PACKAGE_NOT_DEPLOYED, "", VOR_LOCATION, {package, consumerId_});
            }
        }
        // Goes through the whole list, not just the profile's packages, so links to packages the
        // profile no longer names are found and can be undone. The application name must already
        // have been read by buildPackageList.
        for (int32_t i = 0; i < list->getCount(); ++i) {
            for (int32_t j = 0; j < list->getApplicationCount(i); ++j) {
                if (list->getApplication(i, j) != applicationName_) continue;
                linked.push_back(list->getPackageName(i));
                break;
            }
        }
        return 0;
    });
}

int32_t BaxPackageSync::appendPackageVersionTag(const ACE_CString& packageName, const ACE_CString& version,
                                                ACE_CString& stamps) {
    VorTraceDebugger trace(baxPackageSyncLogger(), "BaxPackageSync::appendPackageVersionTag()");
    stamps += ACE_CString("<PackageVersion packageName=\"") + attributeValue(packageName) + "\" version=\"" +
              attributeValue(version) + "\"></PackageVersion>\n";
    return 0;
}

int32_t BaxPackageSync::appendPackageVersions(ACE_CString& profile, const ACE_CString& stamps) {
    VorTraceDebugger trace(baxPackageSyncLogger(), "BaxPackageSync::appendPackageVersions()");
    const size_t end = profile.find(PROFILE_CLOSE);
    // A text without the closing tag stays as it is, and the result is still 0.
    if (end == ACE_CString::npos) return 0;
    profile = profile.substring(0, end) + stamps + PROFILE_CLOSE;
    return 0;
}

// The flag is 1 to link and 0 to unlink. The first failure stops the loop, and packages handled
// before it keep their new state.
int32_t BaxPackageSync::setLinks(const PackageList& packages, const ACE_CString& applicationName, int32_t linkFlag) {
    return VOR_GUARDED([&]() -> int32_t {
        // An empty list needs no connection and succeeds without one.
        if (repository_ == nullptr && !packages.empty()) vor::throwError(REPOSITORY_NOT_LOCATED, "", VOR_LOCATION);
        for (const ACE_CString& package : packages)
            raiseIfError(repository_->linkModuleApplication(applicationName, package, linkFlag, 0));
        return 0;
    });
}

int32_t BaxPackageSync::linkBAXPackages(const PackageList& packages, const ACE_CString& applicationName) {
    VorTraceDebugger trace(baxPackageSyncLogger(), "BaxPackageSync::linkBAXPackages()");
    return setLinks(packages, applicationName, 1);
}

int32_t BaxPackageSync::unlinkBAXPackages(const PackageList& packages, const ACE_CString& applicationName) {
    VorTraceDebugger trace(baxPackageSyncLogger(), "BaxPackageSync::unlinkBAXPackages()");
    return setLinks(packages, applicationName, 0);
}
