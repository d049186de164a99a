#include "solo/wingui/service/ServiceLog.h"

#include "solo/wingui/service/ServiceNames.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace keloservice {

ServiceLog& serviceLog()
{
    static ServiceLog log;
    return log;
}

std::string ServiceLog::path()
{
    if (!path_.empty())
        return path_;
    std::string folder;
    if (!home_.empty()) {
        folder = home_ + "/logs/";
    } else {
        char self[PATH_MAX] = {};
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        std::string program = n > 0 ? std::string(self, static_cast<size_t>(n)) : "";
        folder = program.substr(0, program.find_last_of('/') + 1);
    }
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof(host) - 1);
    std::string lower = host;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    path_ = folder + kServiceName + "." + lower + ".log";
    return path_;
}

void ServiceLog::logMessage(const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!serviceMode_) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    FILE* file = std::fopen(path().c_str(), "a");
    if (file == nullptr)
        return;
    std::fprintf(file, "%02d/%02d/%02d %02d:%02d:%02d %s\n", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                 local.tm_hour, local.tm_min, local.tm_sec, text.c_str());
    std::fclose(file);
}

}  // namespace keloservice
