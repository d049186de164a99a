#include "CLI_R/common/CliUtil.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliProcess.h"

#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "common/validation/VorGlobalConfig.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <strings.h>

namespace {

const char CLI_UTIL_UNIT[] = "CliUtil.cpp";
const char MISSING[] = "-";

// A catalogue lookup must not disturb the error being reported.
class KeepLastError {
public:
    KeepLastError() : saved_(vor::takeLastError()) {}
    ~KeepLastError() { vor::setLastError(saved_); }

private:
    IVorErrorInfo* saved_;
};

bool lookup(int32_t messageId, const vor::ArgList& arguments, std::string& text) {
    KeepLastError keep;
    ACE_CString out;
    if (KeloI18n::instance()->i18n(messageId, arguments, out) < 0) return false;
    text = out.c_str();
    return true;
}

void printLine(int32_t messageId, const vor::ArgList& arguments) {
    std::string text;
    std::cout << (lookup(messageId, arguments, text) ? text : "<NULL>") << '\n';
}

std::string numberOrMissing(int64_t number) {
    return number < 0 ? MISSING : std::to_string(static_cast<uint32_t>(number));
}

std::string systemErrorText() { return std::strerror(errno); }

}  // namespace

std::string CliUtil::getMessage(int32_t messageId, const std::string& fallback) {
    return formatMessage(messageId, vor::ArgList(), fallback);
}

std::string CliUtil::formatMessage(int32_t messageId, const vor::ArgList& arguments, const std::string& fallback) {
    std::string text;
    return lookup(messageId, arguments, text) ? text : fallback;
}

std::string CliUtil::getMessageByKey(const std::string& key, const std::string& fallback) {
    KeepLastError keep;
    ACE_CString out;
    if (KeloI18n::instance()->i18n(key.c_str(), out) < 0) return fallback;
    return out.c_str();
}

std::string CliUtil::toText(int32_t value) { return std::to_string(value); }
std::string CliUtil::toText(uint32_t value) { return std::to_string(value); }
std::string CliUtil::toText(long value) { return std::to_string(value); }

std::string CliUtil::fitWidth(const std::string& text, size_t width) {
    if (text.size() <= width) return text;
    return (width > 0 ? text.substr(0, width - 1) : std::string()) + "*";
}

std::string CliUtil::fitWidth(uint32_t value, size_t width) {
    std::ostringstream out;
    out << value;
    return fitWidth(out.str(), width);
}

std::string CliUtil::formatTimeMs(time_t seconds, long microseconds) {
    if (seconds < 1) return MISSING;
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm local;
    if (!localtime_r(&seconds, &local)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d %02d:%02d:%02d.%03d", MONTHS[local.tm_mon], local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(microseconds / 1000));
    return text;
}

std::string CliUtil::formatTime(time_t seconds) {
    if (seconds < 1) return MISSING;
    char text[32];
    if (!ctime_r(&seconds, text)) return "";
    const std::string whole = text;
    return whole.size() > 4 ? whole.substr(4, 16) : "";
}

std::string CliUtil::sizeText(int64_t bytes) {
    if (bytes < 0) return MISSING;
    const uint32_t value = static_cast<uint32_t>(bytes);
    char text[64];
    if (bytes <= 1)
        std::snprintf(text, sizeof text, "%u byte", value);
    else if (bytes < 1024)
        std::snprintf(text, sizeof text, "%u bytes", value);
    else if (bytes < 1000000)
        std::snprintf(text, sizeof text, "%u bytes (%.2f KB)", value, bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%u bytes (%.2f MB)", value, bytes / 1048576.0);
    return text;
}

void CliUtil::printMessage(int32_t messageId, const char* text) { printLine(messageId, {text ? text : MISSING}); }

void CliUtil::printMessage(int32_t messageId, const char* text, int64_t number) {
    printLine(messageId, {text ? text : MISSING, numberOrMissing(number).c_str()});
}

void CliUtil::printMessage(int32_t messageId, const char* first, const char* second) {
    printLine(messageId, {first ? first : MISSING, second ? second : MISSING});
}

void CliUtil::printNumber(int32_t messageId, int64_t number) {
    printLine(messageId, {numberOrMissing(number).c_str()});
}

void CliUtil::printTime(int32_t messageId, time_t seconds) { printLine(messageId, {formatTime(seconds).c_str()}); }

void CliUtil::printTimeMs(int32_t messageId, time_t seconds, long microseconds) {
    printLine(messageId, {formatTimeMs(seconds, microseconds).c_str()});
}

void CliUtil::printBool(int32_t messageId, bool value) { printLine(messageId, {value ? "Yes" : "No"}); }

void CliUtil::printSize(int32_t messageId, int64_t bytes) {
    std::string text;
    lookup(messageId, {sizeText(bytes).c_str()}, text);
    std::cout << text << '\n';
}

bool CliUtil::isNumberInRange(const std::string& text, uint32_t maximum, uint32_t minimum) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const std::string limit = std::to_string(maximum);
    // Compared as texts first, so that no digit string can overflow.
    if (text.size() > limit.size() || (text.size() == limit.size() && text > limit)) return false;
    const unsigned long long value = std::stoull(text);
    return value <= maximum && value >= minimum;
}

int64_t CliUtil::toNumberInRange(const std::string& text, uint32_t maximum, uint32_t minimum) {
    uint32_t value = 0;
    return toNumberInRange(text, maximum, minimum, value) == 0 ? static_cast<int64_t>(value) : -1;
}

int CliUtil::toNumberInRange(const std::string& text, uint32_t maximum, uint32_t minimum, uint32_t& value) {
    if (!isNumberInRange(text, maximum, minimum)) return -1;
    value = static_cast<uint32_t>(std::stoull(text));
    return 0;
}

namespace {
uint32_t checkedId(int32_t errorId, const std::string& text, uint32_t maximum, uint32_t minimum,
                   const CliUsageSpec& usage) {
    uint32_t value = 0;
    if (CliUtil::toNumberInRange(text, maximum, minimum, value) != 0)
        cli::raiseUsage(errorId, CLI_UTIL_UNIT, __LINE__,
                        {text.c_str(), std::to_string(minimum).c_str(), std::to_string(maximum).c_str()}, usage);
    return value;
}
}  // namespace

uint32_t CliUtil::getSessionId(const std::string& text, uint32_t maximum, uint32_t minimum,
                               const CliUsageSpec& usage) {
    return checkedId(cli::BAD_SESSION_ID, text, maximum, minimum, usage);
}

uint32_t CliUtil::getTaskId(const std::string& text, uint32_t maximum, uint32_t minimum, const CliUsageSpec& usage) {
    return checkedId(cli::BAD_TASK_ID, text, maximum, minimum, usage);
}

int CliUtil::checkAppName(const std::string& name, const CliUsageSpec& usage) {
    if (name.empty()) return 0;
    if (strcasecmp(name.c_str(), "all") == 0) cli::raiseUsage(cli::RESERVED_APP_NAME, CLI_UTIL_UNIT, __LINE__, {name.c_str()}, usage);
    return 1;
}

void CliUtil::tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters) {
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            tokens.push_back(text.substr(start));
            return;
        }
        tokens.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
        if (start == std::string::npos) tokens.emplace_back();
    }
}

void CliUtil::checkInputFile(const std::string& path, const CliUsageSpec& usage) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        cli::raiseUsage(cli::FILE_NO_STATUS, CLI_UTIL_UNIT, __LINE__, {path.c_str(), systemErrorText().c_str()}, usage);
    if (S_ISDIR(status.st_mode)) cli::raiseUsage(cli::FILE_IS_DIRECTORY, CLI_UTIL_UNIT, __LINE__, {path.c_str()}, usage);
    if (status.st_size > static_cast<off_t>(MAX_INPUT_FILE_SIZE))
        cli::raiseUsage(cli::FILE_TOO_LARGE, CLI_UTIL_UNIT, __LINE__,
                        {path.c_str(), std::to_string(MAX_INPUT_FILE_SIZE).c_str()}, usage);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) cli::raiseUsage(cli::FILE_CANNOT_OPEN, CLI_UTIL_UNIT, __LINE__, {path.c_str(), systemErrorText().c_str()}, usage);
    std::fclose(file);
}

void CliUtil::readInputFile(const std::string& path, const CliUsageSpec& usage, std::vector<unsigned char>& content) {
    if (path.empty()) return;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        cli::raiseUsage(cli::FILE_CANNOT_OPEN, CLI_UTIL_UNIT, __LINE__, {path.c_str(), systemErrorText().c_str()}, usage);
    std::vector<unsigned char> buffer(MAX_INPUT_FILE_SIZE + 1);
    errno = 0;
    const size_t got = std::fread(buffer.data(), 1, MAX_INPUT_FILE_SIZE, file.get());
    if (got == 0 && std::ferror(file.get()))
        cli::raiseUsage(cli::FILE_READ_FAILED, CLI_UTIL_UNIT, __LINE__, {path.c_str(), systemErrorText().c_str()}, usage);
    if (got == 0) cli::raiseUsage(cli::FILE_EMPTY, CLI_UTIL_UNIT, __LINE__, {path.c_str()}, usage);
    buffer[got] = 0;
    buffer.resize(got + 1);
    content.swap(buffer);
}

char CliUtil::confirm(const std::string& question) {
    for (;;) {
        std::cout << question << std::flush;
        std::string word;
        // The end of input is no answer: nothing is changed, the question is
        // not repeated without end, and the run does not pass for a success.
        if (!(std::cin >> word)) {
            std::cout << std::endl;
            std::cerr << "The input ended before an answer (Y/N): nothing was done." << std::endl;
            cli::endProcess(1);
        }
        if (strcasecmp(word.c_str(), "Y") == 0 || strcasecmp(word.c_str(), "N") == 0) return word[0];
    }
}

void CliUtil::checkResult(int32_t result) {
    if (result >= 0) return;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    std::string text;
    if (error) text = formatMessage(error->getCode() & 0xffffff, error->getArguments(), "");
    std::cerr << text << std::endl;
    cli::endProcess(1);
}

void CliUtil::checkConfigValue(const char* key, const char* value) {
    Ref<IVorDataValidator> validator;
    checkResult(VorGlobalConfig::instance()->getValidator(key, validator));
    checkResult(validator->validate(value));
}

std::string CliUtil::tlsFailureReason(const std::string& fault, const std::string& detail) {
    std::istringstream lines(fault + "\n" + detail);
    std::string reason;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line == "SSL/TLS error" || line.compare(0, 10, "SSL_ERROR_") == 0) continue;
        const size_t codes = line.rfind("::");
        if (line.compare(0, 6, "error:") == 0 && codes != std::string::npos) line = line.substr(codes + 2);
        reason += (reason.empty() ? "" : ", ") + line;
    }
    return reason.empty() ? "the handshake failed" : reason;
}
