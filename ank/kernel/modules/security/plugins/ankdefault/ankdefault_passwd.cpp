// ankdefault_passwd <dir> <user>: adds the user to <dir>/users.xml, or gives
// it a new password, with the password read from standard input (its first
// line). Makes <dir>/users.key on first use.
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <dir> <user>   (the password on standard input)\n", argv[0]);
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
        std::fprintf(stderr, "%s: no password on standard input\n", argv[0]);
        return 2;
    }
    std::string error;
    const bool stored = ankdefault::storeUser(argv[1], argv[2], password, error);
    OPENSSL_cleanse(&password[0], password.size());
    if (!stored) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
