#ifndef TESTING_GUARDUSERS_H
#define TESTING_GUARDUSERS_H

#include <string>
#include <vector>

namespace testing_util {

// Adds a user with its password and roles ("<level>=<consumer>") to the
// stack folder's users (users.xml and the users-and-roles file) with the
// stack's own tool (the keloguard program at the path); true when the tool
// succeeded.
bool addGuardUser(const std::string& keloguard, const std::string& keloHome, const std::string& user,
                  const std::string& password, const std::vector<std::string>& roles = {});

// Lays out the stack folder's users as the run command's set-up does: the
// default administrator (its password not kept), so that the security
// library's server side finds its users file. True when the tool succeeded.
bool layOutGuardUsers(const std::string& keloguard, const std::string& keloHome);

// Writes a client credential file (user line, password line) with mode 0600.
void writeClientCredential(const std::string& path, const std::string& user, const std::string& password);

}  // namespace testing_util

#endif
