#ifndef SOLO_WINGUI_SERVICE_SERVICEREGISTRATION_H
#define SOLO_WINGUI_SERVICE_SERVICEREGISTRATION_H

#include <cstdint>
#include <string>

namespace keloservice {

/* Registering: the AppID keys under HKEY_CLASSES_ROOT and the service record
 * with the service manager. Reports go to the user, or to the log when
 * silent. */
class ServiceRegistration {
public:
    ServiceRegistration(std::string home, bool silent) : home_(std::move(home)), silent_(silent) {}

    /* 0 on success, else -1 with lastError() set. */
    int registerServer();
    int unregisterServer();
    uint32_t lastError() const { return lastError_; }

private:
    enum class ManagerUnreachable { CountsInstalled, CountsNotInstalled };
    bool isInstalled(ManagerUnreachable rule);
    bool install();
    bool uninstall();
    bool writeAppIdKeys();
    void report(const std::string& text);

    std::string home_;
    bool silent_;
    uint32_t lastError_ = 0;
};

std::string programPath();

}  // namespace keloservice

#endif
