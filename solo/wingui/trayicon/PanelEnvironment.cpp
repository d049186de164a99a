#include "solo/wingui/trayicon/PanelEnvironment.h"

#include "platform/winreg/winreg.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace kelotray {

namespace {

const char* const kAppIdKey = "AppID\\{FE65A2A7-5766-4343-B54C-06E66A20B1EA}";

std::string registryHome()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kAppIdKey, &key) != ERROR_SUCCESS)
        return "";
    uint8_t buffer[260] = {};
    uint32_t size = sizeof(buffer);
    uint32_t type = 0;
    int32_t rc = RegQueryValueEx(key, "ServiceParameters", &type, buffer, &size);
    RegCloseKey(key);
    // A value longer than 260 bytes or not terminated is not taken.
    if (rc != ERROR_SUCCESS || type != REG_SZ || size == 0 || buffer[size - 1] != '\0')
        return "";
    return reinterpret_cast<const char*>(buffer);
}

std::string folderSetting(const char* variable, const std::string& fallback)
{
    const char* set = std::getenv(variable);
    std::string folder = set != nullptr ? set : fallback;
    if (set == nullptr)
        ::setenv(variable, folder.c_str(), 1);
    ::mkdir(folder.c_str(), 0755);  // an existing folder is fine
    return folder;
}

}  // namespace

std::string findHome(const std::string& explicitHome)
{
    if (!explicitHome.empty())
        return explicitHome;
    std::string fromRegistry = registryHome();
    if (!fromRegistry.empty())
        return fromRegistry;
    const char* home = std::getenv("KELO_HOME");
    return home != nullptr ? home : "";
}

void setUpEnvironment(const std::string& home)
{
    ::setenv("KELO_HOME", home.c_str(), 1);
    // Without a stack folder there is none to lay out (its folders would
    // land at the file system's root): the agent then says what is missing.
    if (home.empty())
        return;
    folderSetting("KeloWorkDir", home + "/work");
    folderSetting("KeloLogsDir", home + "/logs");
    if (const char* path = std::getenv("PATH")) {
        std::string front = home + "/bin:" + home + "/gui/1.2/tomcat/bin:";
        ::setenv("PATH", (front + path).c_str(), 1);
    }
}

}  // namespace kelotray
