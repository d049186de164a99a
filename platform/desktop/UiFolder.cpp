#include "platform/desktop/View.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace desktop {

std::string uiFolder()
{
    std::string dir;
    const char* set = std::getenv("PLAT_UI_DIR");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (set != nullptr && *set != '\0')
        dir = set;
    else if (runtime != nullptr && *runtime != '\0')
        dir = std::string(runtime) + "/kelo-ui";
    else
        dir = "/tmp/kelo-ui-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);  // an existing folder is fine
    return dir;
}

namespace {

void showBox(FILE* stream, const std::string& caption, const std::string& text)
{
    std::string line = caption + ": " + text;
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
    const char* uiLog = std::getenv("PLAT_UI_LOG");
    if (uiLog != nullptr && *uiLog != '\0') {
        if (FILE* file = std::fopen(uiLog, "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
    showDrawnMessageBox(caption, text);
}

}  // namespace

void messageBox(const std::string& caption, const std::string& text) { showBox(stderr, caption, text); }

void noticeBox(const std::string& caption, const std::string& text) { showBox(stdout, caption, text); }

bool shellOpen(const std::string& address)
{
    const char* browser = std::getenv("PLAT_BROWSER");
    std::string program = (browser != nullptr && *browser != '\0') ? browser : "xdg-open";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // Reaped on a thread of its own. SIGCHLD is left alone: an ignored SIGCHLD
    // would be inherited by the programs the panel starts (the service
    // supervisor among them) and hide their children's exits from them.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace desktop
