#ifndef INTERFACES_VORAPPLICATIONATTRIBUTES_H
#define INTERFACES_VORAPPLICATIONATTRIBUTES_H

#include <string>

// What a Create request tells a service process about its application: the
// application's name, the consumer's id, the directory the service package
// is installed in and the service's log directory.
class VorApplicationAttributes {
public:
    VorApplicationAttributes() = default;
    VorApplicationAttributes(const std::string& applicationName, const std::string& consumerId,
                             const std::string& deployDirectory, const std::string& logDirectory)
        : applicationName(applicationName),
          consumerId(consumerId),
          deployDirectory(deployDirectory),
          logDirectory(logDirectory) {}
    virtual ~VorApplicationAttributes() = default;

    std::string applicationName;
    std::string consumerId;
    std::string deployDirectory;
    std::string logDirectory;
};

#endif
