// ankdefault_passwd <dir> <user>: adds the user to <dir>/users.xml, or gives
// it a new password, with the password read from standard input (its first
// line). Makes <dir>/users.key on first use.
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const char* const usage = "usage: %s <dir> <user>   (the password on standard input)\n";
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::printf(usage, argv[0]);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
            std::fprintf(stderr, usage, argv[0]);
            return 2;
        }
    }
    if (argc != 3) {
        std::fprintf(stderr, "%s: it takes a folder and a user name\n", argv[0]);
        std::fprintf(stderr, usage, argv[0]);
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
