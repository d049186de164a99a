#ifndef PLATFORM_GUARD_USERSFILE_H
#define PLATFORM_GUARD_USERSFILE_H

#include "GuardChecks.h"

#include <cstdint>
#include <string>
#include <vector>

// The users-and-roles file (form in guard.h): reading it whole, one user's
// line, and adding a user by replacing the file.
namespace guard {

struct UserRecord {
    std::string name;
    std::string key;  // 32 raw bytes
    std::vector<Role> roles;
};

// 0 and every well-formed user line in file order; GUARD_ERR_USERS_FILE_OPEN
// when group or others may read or write it; GUARD_ERR_USERS_FILE_UNREADABLE
// when it is missing, not a regular file or cannot be read.
int32_t readUsersFile(const std::string& path, std::vector<UserRecord>& users);
// The first record of that name, or null.
const UserRecord* findUser(const std::vector<UserRecord>& users, const std::string& name);

bool parseUserLine(const std::string& line, UserRecord& user);
std::string userLine(const UserRecord& user);
// "<level>=<consumer>" into a role; false when it is not that form.
bool parseRole(const std::string& text, Role& role);

enum class AddResult { Added, FileExists, UserExists, Failed };
// Adds one user line. With onlyNewFile the file is created (mode 0600) only
// when there is none yet (FileExists otherwise); else an existing file keeps
// its lines and gains the user (UserExists when the name is there). The file
// is replaced whole: a temporary file, fsync, then link or rename, then the
// folder's fsync. Failed leaves the old file as it was; `error` says why.
AddResult addUser(const std::string& path, const UserRecord& user, bool onlyNewFile, std::string& error);

}  // namespace guard

#endif
