#include "CLI_R/kelodeploy/ApplicationVersions.h"

#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/CliConnectManager.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <memory>

namespace kelodeploy_cli {

namespace {

// The director's view of the applications, run and classified by the tools'
// framework (a failed connection, a fault).
class ViewApplications : public CliCommand {
public:
    ViewApplications(const std::string& consumerId, std::vector<ApplicationVersion>& versions)
        : CliCommand(nullptr), consumerId_(consumerId), versions_(versions) {}

    int executeSubCmd(CliSoapProxy& proxy) override {
        kelo__lumViewAppResponse response{};
        const int result = soap_call_kelo__lumViewApp(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                      const_cast<char*>(""), const_cast<char*>(consumerId_.c_str()),
                                                      const_cast<char*>(""), false, &response);
        if (result != SOAP_OK) {
            proxy.processAnswerCredential();
            return result;
        }
        const kelo__AppAttributeVector* records = response.appAttrVector;
        for (int i = 0; records && i < records->__size; ++i) {
            const kelo__AppAttribute& record = records->__ptr[i];
            if (!record.appName || !record.profileData || record.profileData->__size <= 0) continue;
            // The stored profile ends with a NUL; the text stops there.
            std::string profile(reinterpret_cast<const char*>(record.profileData->__ptr),
                                static_cast<size_t>(record.profileData->__size));
            profile = profile.substr(0, profile.find('\0'));
            for (ApplicationVersion& stamp :
                 stampedVersions(record.appName, record.consumer ? record.consumer : "", profile))
                versions_.push_back(stamp);
        }
        return SOAP_OK;
    }

private:
    std::string consumerId_;
    std::vector<ApplicationVersion>& versions_;
};

}  // namespace

std::vector<ApplicationVersion> stampedVersions(const std::string& application, const std::string& consumerId,
                                                const std::string& profile) {
    xercesc::XMLPlatformUtils::Initialize();
    vor::TextList names, versions;
    VorXmlUtil::getAllAttributesFromText(profile.c_str(), "PackageVersion", "packageName", names);
    VorXmlUtil::getAllAttributesFromText(profile.c_str(), "PackageVersion", "version", versions);
    xercesc::XMLPlatformUtils::Terminate();
    std::vector<ApplicationVersion> stamps;
    for (size_t i = 0; i < names.size() && i < versions.size(); ++i)
        if (names[i].length() > 0) stamps.push_back({application, consumerId, names[i].c_str(), versions[i].c_str()});
    return stamps;
}

int32_t readApplicationVersions(const std::string& consumerId, std::vector<ApplicationVersion>& versions,
                                std::string& reason) {
    const int32_t code = vor::runGuarded("ApplicationVersions.cpp", __LINE__, [&]() -> int32_t {
        CliConnectManager::instance()->init(CliConnectManager::instance()->endpoint());
        ViewApplications(consumerId, versions).execute();
        return 0;
    });
    if (code >= 0) return 0;
    versions.clear();
    const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    reason = error ? CliUtil::formatMessage(error->getCode() & 0xffffff, error->getArguments(), "") : "";
    return error ? error->getCode() : code;
}

}  // namespace kelodeploy_cli
