#ifndef SOLO_LIBRUD_RUDSERVICEINFO_H
#define SOLO_LIBRUD_RUDSERVICEINFO_H

#include <shared_mutex>
#include <string>

// The director's and the repository service's addresses as the first
// successful locate of the process found them; filled once, never changed.
class LumInfo {
public:
    static LumInfo* instance();
    // Does nothing once filled.
    void fill(int32_t adminPort, int32_t clientPort, const std::string& hostName, const std::string& commandLine);
    std::string getAdminPort();
    std::string getClientPort();
    std::string getHostName();
    std::string getCommandLine();

private:
    LumInfo() = default;
    std::shared_mutex lock_;
    bool filled_ = false;
    std::string adminPort_, clientPort_, hostName_, commandLine_;
};

class BaxInfo {
public:
    static BaxInfo* instance();
    // Does nothing once filled.
    void fill(int32_t port, const std::string& hostName, const std::string& commandLine);
    std::string getPort();
    std::string getHostName();
    std::string getCommandLine();

private:
    BaxInfo() = default;
    std::shared_mutex lock_;
    bool filled_ = false;
    std::string port_, hostName_, commandLine_;
};

#endif
