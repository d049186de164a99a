// The environment script of a replay log: sourced by a developer before
// starting the service program by hand, it recreates this process's
// environment and names the log for the service driver's replay mode.
#include "SERLLogWriter.h"

#include "VorLog.h"

#include <log4cxx/logger.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace {

// The credential lets a process log on as the service; replay mode does not
// log on, so the script never carries it.
const char* const CREDENTIAL = "ANK_SERVICE_CREDENTIAL";
// The script's own variable: which of the three uses it was sourced for.
const char* const MODE = "kelo_replay_env_mode";

const char* const HEAD =
    "if [ \"$#\" -eq 0 ]; then\n"
    "   echo \"   Setting service environment and appending the value of the \"\n"
    "   echo \"   current shell's PATH environment variable to the service's \"\n"
    "   echo \"   environment...\"\n"
    "   kelo_replay_env_mode=append\n"
    "elif [ \"$1\" = \"-pure-env\" ]; then\n"
    "   echo \"   Setting pure service environment...\"\n"
    "   echo \"   This script overwrites the current shell's environment variables,\"\n"
    "   echo \"   if defined.\"\n"
    "   kelo_replay_env_mode=pure\n"
    "else\n"
    "   echo \"   Invalid usage. Valid parameters are:\"\n"
    "   echo \"   1. no parameters [default]: Set service environment and append the value of\"\n"
    "   echo \"   the current shell's PATH environment variables to the service's environment.\"\n"
    "   echo \"   2. -pure-env: setting up SI environment possibly overwriting existing \"\n"
    "   echo \"   environment.\"\n"
    "   kelo_replay_env_mode=\n"
    "fi\n"
    "if [ -n \"$kelo_replay_env_mode\" ]; then\n";

const char* const END =
    "fi\n"
    "unset kelo_replay_env_mode\n";

bool isShellName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// The value in single quotes, each quote written as '\''.
std::string quoted(const std::string& value) {
    std::string text = "'";
    for (char c : value) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// Creates or truncates the file with mode 0600; an existing file keeps at
// most its owner's bits. -1 when it cannot be opened.
int openPrivate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    struct stat status;
    if (::fstat(fd, &status) == 0 && (status.st_mode & 077) != 0) (void)::fchmod(fd, status.st_mode & 0700);
    return fd;
}

void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::string SERLLogWriter::scriptText(const char* const* environment, const std::string& logPath) {
    std::string text = HEAD;
    for (const char* const* entry = environment; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals) continue;
        const std::string name(*entry, static_cast<size_t>(equals - *entry));
        const std::string value(equals + 1);
        if (value.empty() || !isShellName(name) || name == CREDENTIAL || name == MODE) continue;
        if (name == "PATH") {
            text += "if [ \"$kelo_replay_env_mode\" = pure ] || [ -z \"${PATH:-}\" ]; then\n";
            text += "\texport PATH=" + quoted(value) + "\n";
            text += "else\n";
            text += "\texport PATH=" + quoted(value) + ":\"$PATH\"\n";
            text += "fi\n";
        } else {
            text += "export " + name + "=" + quoted(value) + "\n";
        }
    }
    text += END;
    text += "export KELO_SERVICE_EVENT_REPLAY_LOG=" + quoted(logPath) + "\n";
    return text;
}

void SERLLogWriter::writeEnv(const ACE_CString& directory, const ACE_CString& baseName) {
    const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("SERLLogWriter");
    VOR_LOG_ALL(logger, "SERLLogWriter::writeEnv() enter");
    const std::string base = std::string(directory.c_str()) + baseName.c_str();
    if (writeEnvVars_) {
        const int list = openPrivate("envSIVars.txt");
        if (list >= 0) {
            std::string text;
            for (char** entry = environ; entry && *entry; ++entry)
                if (std::strncmp(*entry, CREDENTIAL, std::strlen(CREDENTIAL)) != 0 ||
                    (*entry)[std::strlen(CREDENTIAL)] != '=')
                    text += std::string(*entry) + "\n";
            writeAll(list, text);
            ::close(list);
        }
    }
    const int script = openPrivate(base + ".env.sh");
    if (script >= 0) {
        writeAll(script, scriptText(environ, base + ".serl"));
        ::close(script);
    }
    VOR_LOG_ALL(logger, "SERLLogWriter::writeEnv() exit");
}
