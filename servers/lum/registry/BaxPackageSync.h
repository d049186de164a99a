#ifndef SERVERS_LUM_BAXPACKAGESYNC_H
#define SERVERS_LUM_BAXPACKAGESYNC_H

#include "profile/IApplicationProfile.h"
#include "base/Referable.h"
#include "common/memory/VorData.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

namespace RepositoryServiceStub {
class RepositoryService;
}

// Keeps an application's packages in step with the repository service for
// one registry operation: stamps the profile text with the version the
// repository holds of every package its services name (PackageVersion
// elements before the closing Profile tag, replacing older stamps), and
// makes the repository's links between packages and the application follow
// the profile. Results are 0, or a negative code with the error as the
// calling thread's last error. Dropping the object closes its connection.
class BaxPackageSync : public Referable {
public:
    typedef std::vector<ACE_CString> PackageList;

    BaxPackageSync();
    ~BaxPackageSync() override;
    BaxPackageSync(const BaxPackageSync&) = delete;
    BaxPackageSync& operator=(const BaxPackageSync&) = delete;

    // Finds the repository ("BAX_DEPLOY"), connects with one attempt and
    // logs on with the credential's text under the consumer.
    int32_t init(const ACE_CString& consumerId, const VorData& credential);
    // Replaces the stamps of the text (in place) and re-links the packages:
    // unlinks every package linked to the application, links the profile's.
    int32_t doPackageVersion(ACE_CString& profile);
    // Unlinks the packages the stamping linked (or, when none was done, the
    // packages of this text); nothing without a connection.
    int32_t undoPackageVersion(const ACE_CString& profile);

    int32_t getBaxUrlFromRud(ACE_CString& url);
    // Takes the stamps out of the text, with the line feed after the last.
    int32_t clearVersionInfo(ACE_CString& profile);
    int32_t createPackageList(const IApplicationProfile::ServiceMap& services);
    // The stamps of the package list and the packages the repository links
    // to the application.
    int32_t getBAXVersionInfo(ACE_CString& stamps, PackageList& linked);
    int32_t appendPackageVersionTag(const ACE_CString& packageName, const ACE_CString& version, ACE_CString& stamps);
    // Puts the stamps before the first "</Profile>"; what followed it goes.
    int32_t appendPackageVersions(ACE_CString& profile, const ACE_CString& stamps);
    int32_t linkBAXPackages(const PackageList& packages, const ACE_CString& applicationName);
    int32_t unlinkBAXPackages(const PackageList& packages, const ACE_CString& applicationName);

    const PackageList& getPackageList() const { return packageList_; }
    const ACE_CString& getApplicationName() const { return applicationName_; }

private:
    // The package list and application name from the text, once.
    void buildPackageList(const ACE_CString& profile);
    int32_t setLinks(const PackageList& packages, const ACE_CString& applicationName, int32_t linkFlag);

    RepositoryServiceStub::RepositoryService* repository_ = nullptr;
    PackageList packageList_;
    ACE_CString applicationName_;
    bool packageListBuilt_ = false;
    ACE_CString consumerId_;
};

#endif
