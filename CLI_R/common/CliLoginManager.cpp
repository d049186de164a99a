#include "CLI_R/common/CliLoginManager.h"

#include "CLI_R/common/CliConfigManager.h"
#include "CLI_R/common/CliProcess.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

VOR_LOGGER(cliLoginManagerLogger, "CLI.Common.CliLoginManager")

[[noreturn]] void consoleFailure(const char* text) {
    std::cout << text;
    cli::endProcess(1);
}

void checkStandardInput() {
    if (::fcntl(STDIN_FILENO, F_GETFL) == -1) consoleFailure("Can't get handle of STDIN\n");
}

// The controlling terminal for the prompt; standard error when there is none.
FILE* openConsole() {
    FILE* console = std::fopen("/dev/tty", "w");
    return console ? console : stderr;
}

void closeConsole(FILE* console) {
    if (console != stderr) std::fclose(console);
}

void writeConsole(FILE* console, const std::string& text) {
    std::fputs(text.c_str(), console);
    std::fflush(console);
}

}  // namespace

CliLoginManager* CliLoginManager::instance() { return ACE_Singleton<CliLoginManager, ACE_Null_Mutex>::instance(); }

int32_t CliLoginManager::provideUserName(std::string& value) {
    LOG4CXX_DEBUG(cliLoginManagerLogger(), "CliLoginManager::provideUserName Entered.");
    if (loginUser_.empty() && !savedCredentialLoaded_) loginUser_ = promptEcho("login: ");
    value = loginUser_;
    return 0;
}

int32_t CliLoginManager::provideItem2(std::string& value) {
    value.clear();
    return 0;
}

int32_t CliLoginManager::providePassword(std::string& value) {
    LOG4CXX_DEBUG(cliLoginManagerLogger(), "CliLoginManager::providePassword Entered.");
    if (loginPassword_.empty() && !savedCredentialLoaded_) loginPassword_ = promptNoEcho("password: ");
    value = loginPassword_;
    return 0;
}

int32_t CliLoginManager::provideCredentialTtl(std::string& value) {
    value = loginTtl_;
    return 0;
}

int32_t CliLoginManager::initialize(bool useSavedCredential) {
    LOG4CXX_DEBUG(cliLoginManagerLogger(), "CliLoginManager::initialize Entered.");
    if (noSecurity_) return 0;
    if (loginTtl_.empty()) loginTtl_ = CliConfigManager::instance()->getCredentialTtl();
    // A user who gives a name or a password is not logged on with the saved credential.
    if (!loginUser_.empty() || !loginPassword_.empty()) useSavedCredential = false;
    // The base's initialize with the flag, with the saved credential loaded
    // here so that its success is known: the security library asks for the
    // user name and password even when it holds a credential, and an empty
    // answer makes it use that credential, so the tool must not prompt then.
    const int32_t result = VorSecurityClient::initialize(false);
    if (result < 0 || !useSavedCredential) return result;
    savedCredentialLoaded_ = loadCredential() == 0;
    return result;
}

std::string CliLoginManager::promptEcho(const std::string& prompt) {
    FILE* console = openConsole();
    writeConsole(console, prompt);
    closeConsole(console);
    const struct termios previous = setEcho(true);
    const std::string answer = readLine();
    restoreConsoleMode(previous);
    return answer;
}

std::string CliLoginManager::promptNoEcho(const std::string& prompt) {
    FILE* console = openConsole();
    writeConsole(console, prompt);
    const struct termios previous = setEcho(false);
    const std::string answer = readLine();
    restoreConsoleMode(previous);
    // The typed Enter was not echoed.
    writeConsole(console, "\n");
    closeConsole(console);
    return answer;
}

struct termios CliLoginManager::setEcho(bool on) {
    checkStandardInput();
    struct termios previous;
    if (::tcgetattr(STDIN_FILENO, &previous) != 0) consoleFailure("Can't get console mode\n");
    struct termios mode = previous;
    if (on)
        mode.c_lflag |= ECHO;
    else
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) consoleFailure("Can't turn off echo\n");
    return previous;
}

void CliLoginManager::restoreConsoleMode(const struct termios& mode) {
    checkStandardInput();
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) consoleFailure("\nCan't reset the previous console echo");
}

std::string CliLoginManager::readLine() {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    char line[1024];
    if (!std::fgets(line, sizeof line, stdin)) return "";
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
    return std::string(line, length);
}
