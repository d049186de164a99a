/*
 * Lookups return an empty string on failure and the path tests work on the text alone, except the
 * ones that ask the file system about read and write access. No state is kept between calls.
 */
#include "base/VorUtil.h"

#include <cctype>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vor {

ACE_CString getPidString() {
    char buf[32];
    snprintf(buf, sizeof buf, "%d", static_cast<int>(getpid()));
    return ACE_CString(buf);
}

ACE_CString getHostName() {
    // The zeroed buffer and the length one short of it keep the name terminated even when it is
    // cut.
    char buf[256] = {0};
    if (gethostname(buf, sizeof buf - 1) != 0) return ACE_CString();
    return ACE_CString(buf);
}

ACE_CString getUserName() {
    char buf[1024];
    passwd entry;
    passwd* found = nullptr;
    // An id without an entry is reported as success with found left null, so both are tested.
    if (getpwuid_r(geteuid(), &entry, buf, sizeof buf, &found) != 0 || !found || !found->pw_name) return ACE_CString();
    return ACE_CString(found->pw_name);
}

void toLowerCase(ACE_CString& text) {
    // A plain char may be negative, which tolower does not accept, hence the cast.
    for (size_t i = 0; i < text.length(); ++i) text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
}

void toUpperCase(ACE_CString& text) {
    for (size_t i = 0; i < text.length(); ++i) text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
}

ACE_CString trim(const ACE_CString& text) {
    size_t begin = 0;
    size_t end = text.length();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    // For " a b " begin is 1 and end is 4, giving the three characters "a b".
    return text.substring(begin, end - begin);
}

bool isInteger(const ACE_CString& text) {
    ACE_CString t = trim(text);
    if (t.length() == 0) return false;
    for (size_t i = 0; i < t.length(); ++i) {
        if (i == 0 && t[i] == '-') continue;
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

bool isAbsolutePath(const ACE_CString& path) {
    const char* p = path.c_str();
    if (p[0] == '/') return true;
    if (p[0] == '\\' && p[1] == '\\') return true;
    return path.find(":\\") != ACE_CString::npos || path.find(":/") != ACE_CString::npos;
}

bool isRelativePath(const ACE_CString& path) {
    if (path.length() > 0 && path[0] == '.') return true;
    return !isAbsolutePath(path);
}

bool isReadWritable(const ACE_CString& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

void makeDirectory(const ACE_CString& path, mode_t permissions) {
    // A directory already read-writable keeps its permission bits; otherwise the chmod sets them
    // exactly, since the umask narrows only mkdir.
    if (isReadWritable(path)) return;
    (void)mkdir(path.c_str(), 0700);
    (void)chmod(path.c_str(), permissions);
}

}  // namespace vor
