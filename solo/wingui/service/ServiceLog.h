#ifndef SOLO_WINGUI_SERVICE_SERVICELOG_H
#define SOLO_WINGUI_SERVICE_SERVICELOG_H

#include <string>

namespace keloservice {

/* Where the service's messages go: in service mode lines of
 * "<home>/logs/keloservice.4.0.0.<host in lower case>.log" (the program's own
 * folder when the home is unknown; the path is fixed at the first line),
 * otherwise standard output. A message is cut to 255 characters and always
 * ends with exactly one line end. */
class ServiceLog {
public:
    void setServiceMode(bool on) { serviceMode_ = on; }
    bool serviceMode() const { return serviceMode_; }
    void setHome(const std::string& home) { home_ = home; }
    void logMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string path();

private:
    bool serviceMode_ = true;
    std::string home_;
    std::string path_;
};

ServiceLog& serviceLog();

}  // namespace keloservice

#endif
