#ifndef CLI_R_COMMON_TESTS_SAVEDCREDENTIAL_H
#define CLI_R_COMMON_TESTS_SAVEDCREDENTIAL_H

#include <string>

// Real credentials of the default security plug-in for the tools' tests,
// made in this process against a users folder of their own (the plug-in is
// loaded for it and unloaded again).
namespace cli_test {

// The server's reply to a log-on of the user with the password that asked
// for a credential: "O" and the credential document.
std::string credentialReply(const std::string& user, const std::string& password);

// Logs the user on and saves the credential in the cache file at the path,
// as kelologon does; true when it was saved.
bool saveCredential(const std::string& user, const std::string& password, const std::string& cachePath);

}  // namespace cli_test

#endif
