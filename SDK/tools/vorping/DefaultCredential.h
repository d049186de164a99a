#ifndef SDK_TOOLS_VORPING_DEFAULTCREDENTIAL_H
#define SDK_TOOLS_VORPING_DEFAULTCREDENTIAL_H

#include <string>

// The deployment's default credential of the diagnostic client: the file
// conf/vorping.credential under the installation root, the user name on its
// first line and the password on its second. It keeps the password off the
// command line, where every local user can read it.
struct DefaultCredential {
    enum class State {
        Absent,    // no installation root or no file: empty texts
        Rejected,  // a file that is not a regular file of this user readable by its owner only
        Read
    };
    State state = State::Absent;
    std::string path;
    std::string userName;
    std::string password;
};

// The file's path under installRoot ("" when installRoot is empty).
std::string defaultCredentialPath(const std::string& installRoot);

// Reads the file without following a symbolic link and uses it only when it
// is a regular file owned by the effective user that grants nothing to group
// or others. Never writes it.
DefaultCredential readDefaultCredential(const std::string& installRoot);

#endif
