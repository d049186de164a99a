#ifndef CLI_R_KELODEPLOY_APPLICATIONVERSIONS_H
#define CLI_R_KELODEPLOY_APPLICATIONVERSIONS_H

#include <cstdint>
#include <string>
#include <vector>

// The package versions the registered applications use. The director
// stamps the version of each of an application's packages into its stored
// profile when it registers it (PackageVersion elements); its service
// processes ask for that version until the application is registered again.
namespace kelodeploy_cli {

struct ApplicationVersion {
    std::string application;
    std::string consumerId;
    std::string packageName;
    std::string version;
};

// The stamps of one stored profile, in document order; none for a profile
// that does not parse.
std::vector<ApplicationVersion> stampedVersions(const std::string& application, const std::string& consumerId,
                                                const std::string& profile);

// Asks the director (lumViewApp, as keloview app) for the stored profiles of
// the applications of the consumer, every one the user may view when it is
// empty. 0, or the failure's code with its message in reason.
int32_t readApplicationVersions(const std::string& consumerId, std::vector<ApplicationVersion>& versions,
                                std::string& reason);

}  // namespace kelodeploy_cli

#endif
