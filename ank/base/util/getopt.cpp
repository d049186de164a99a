// Command-line options with long names.
#include "baseutil.h"

#include <cstdio>
#include <cstring>

extern "C" {
int optind_ = 1;
char* optarg_ = nullptr;
}

namespace {

const size_t kErrorSize = 256;
char g_error[] = ":";

char* fail(char* errorBuffer, const char* format, const char* program, const char* option) {
    char message[1024];
    std::snprintf(message, sizeof(message), format, program, option);
    if (errorBuffer)
        strncpyTerm_(errorBuffer, message, kErrorSize);
    else
        std::fputs(message, stderr);
    return g_error;
}

}  // namespace

extern "C" char* getOpt_(int argc, char** argv, const char* optionString, char* errorBuffer) {
    if (!argv || optind_ >= argc || !argv[optind_] || argv[optind_][0] != '-') return nullptr;
    char* argument = argv[optind_];
    if (std::strcmp(argument, "--") == 0) {
        ++optind_;
        return nullptr;
    }
    char* option = argument[1] ? argument + 1 : argument;
    if (!optionString) return nullptr;
    optarg_ = nullptr;
    const char* program = argv[0] ? argv[0] : "";
    static char name[256];
    const char* p = optionString;
    while (*p) {
        size_t n = std::strcspn(p, "|:");
        if (p[n] == '\0') return g_error;  // a name without "|" or ":"
        bool takesArgument = p[n] == ':';
        if (n >= sizeof(name)) n = sizeof(name) - 1;
        std::memcpy(name, p, n);
        name[n] = '\0';
        p += std::strcspn(p, "|:") + 1;
        if (std::strcmp(option, name) == 0) {
            if (takesArgument) {
                if (optind_ + 1 >= argc || !argv[optind_ + 1]) {
                    ++optind_;
                    return fail(errorBuffer, "%s: option requires an argument -- %s\n", program, option);
                }
                optarg_ = argv[++optind_];
            }
            ++optind_;
            return name;
        }
        if (n > 0 && std::strncmp(option, name, n) == 0) {
            if (!takesArgument) return fail(errorBuffer, "%s: option cannot have an argument -- %s\n", program, name);
            optarg_ = option + n;
            ++optind_;
            return name;
        }
    }
    return fail(errorBuffer, "%s: illegal option -- %s\n", program, option);
}
