// deployutils: paths, names and texts.
#include "servers/repositoryService/keloDeployLib/deployutils.h"

#include "servers/repositoryService/keloDeployLib/DeployUtilsSupport.h"
#include "common/logging/VorTraceDebugger.h"
#include "base/VorLogger.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace deployutils {

namespace support {

VOR_LOGGER(logger, "CLI.dpl.deployutils")

void logFailure(const char* scope, const std::string& message) {
    LOG4CXX_DEBUG(logger(), scope << ": " << message);
}

bool pathExists(const ACE_CString& path) {
    struct stat info;
    return path.length() > 0 && ::stat(path.c_str(), &info) == 0;
}

size_t lastSeparator(const std::string& text) { return text.find_last_of("\\/"); }

}  // namespace support

using support::logger;

void convertToLower(ACE_CString& text) {
    VorTraceDebugger trace(logger(), "deployutils::convertToLower()");
    for (size_t i = 0; i < text.length(); ++i)
        text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
}

bool compareNoCase(ACE_CString first, ACE_CString second) {
    VorTraceDebugger trace(logger(), "deployutils::compareNoCase()");
    convertToLower(first);
    convertToLower(second);
    return first != second;
}

bool comparePath(const ACE_CString& first, const ACE_CString& second) {
    VorTraceDebugger trace(logger(), "deployutils::comparePath()");
    return compareNoCase(first, second);
}

ACE_CString parseOutDir(const char* path) {
    VorTraceDebugger trace(logger(), "deployutils::parseOutDir()");
    if (!path) return ACE_CString();
    const size_t separator = support::lastSeparator(path);
    return ACE_CString(path, separator == std::string::npos ? 0 : separator);
}

ACE_CString parseOutFile(const char* path) {
    VorTraceDebugger trace(logger(), "deployutils::parseOutFile()");
    const std::string text(path ? path : "");
    const size_t separator = support::lastSeparator(text);
    if (separator == std::string::npos || separator == 0) return ACE_CString(text.c_str());
    return ACE_CString(text.substr(separator + 1).c_str());
}

ACE_CString parseOutApplicationName(const char* path) {
    VorTraceDebugger trace(logger(), "deployutils::parseOutApplicationName()");
    std::string text(path ? path : "");
    size_t position = support::lastSeparator(text);
    if (position != std::string::npos && position > 0) {
        while (position > 0 && (text[position] == '/' || text[position] == '\\')) --position;
        text.resize(position + 1);
    }
    return parseOutFile(text.c_str());
}

ACE_CString extractCmdFile(const ACE_CString& commandLine) {
    VorTraceDebugger trace(logger(), "deployutils::extractCmdFile()");
    std::string program;
    bool quoted = false;
    for (size_t i = 0; i < commandLine.length(); ++i) {
        const char c = commandLine[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == ' ' && !quoted) break;
        program += c;
    }
    return ACE_CString(program.c_str());
}

ACE_CString convertLongToString(long value) {
    VorTraceDebugger trace(logger(), "deployutils::convertLongToString()");
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return ACE_CString(text);
}

const std::vector<const char*>& archiveSuffixes() {
    static const std::vector<const char*> suffixes = {".tar.z", ".tar.gz", ".tar.zip", ".tgz", ".taz",
                                                      ".tar",   ".jar",    ".gz",       ".zip"};
    return suffixes;
}

bool checkFileSuffix(const ACE_CString& fileName) {
    VorTraceDebugger trace(logger(), "deployutils::checkFileSuffix()");
    ACE_CString lower = fileName;
    convertToLower(lower);
    const std::string name = support::str(lower);
    for (const char* suffix : archiveSuffixes()) {
        const size_t length = std::strlen(suffix);
        if (name.size() >= length && name.compare(name.size() - length, length, suffix) == 0) return true;
    }
    return false;
}

int lastErrorCode() {
    VorTraceDebugger trace(logger(), "deployutils::lastErrorCode()");
    return errno;
}

namespace {

// The GNU strerror_r returns its text (maybe a static one); an unknown number
// gives "Unknown error <n>", which counts as no text here.
bool knownErrorText(int number, std::string& text) {
    char buffer[256] = {0};
    const char* message = strerror_r(number, buffer, sizeof buffer);
    if (!message || std::strncmp(message, "Unknown error", 13) == 0) return false;
    text = message;
    return true;
}

}  // namespace

ACE_CString systemError(int errorNumber) {
    VorTraceDebugger trace(logger(), "deployutils::systemError()");
    int number = errorNumber == 0 ? errno : errorNumber;
    if (number == 0) return ACE_CString();
    std::string text;
    if (!knownErrorText(number, text)) return ACE_CString(("System error: " + std::to_string(number)).c_str());
    // The line end that followed the system's "." elsewhere is not there on
    // Linux, so a "." at the very end is cut as well.
    const size_t n = text.size();
    if (n > 0 && text[n - 1] == '.')
        text.resize(n - 1);
    else if (n > 2 && text[n - 3] == '.')
        text.resize(n - 3);
    else if (n > 1 && text[n - 2] == '.')
        text.resize(n - 2);
    return ACE_CString(text.c_str());
}

}  // namespace deployutils
