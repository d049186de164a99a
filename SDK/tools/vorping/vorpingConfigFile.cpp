#include "SDK/tools/vorping/vorpingClient.h"

#include "SDK/tools/vorping/vorpingNumberRules.h"
#include "SDK/tools/vorping/vorpingOutput.h"

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Longest line the file may hold, without its line end.
constexpr size_t kMaxLineLength = 99;

class ConfigFile {
public:
    explicit ConfigFile(const std::string& name) : file_(std::fopen(name.c_str(), "r")) {}
    ~ConfigFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // A folder opens on Linux but holds no lines; it is no configuration file.
    bool isOpen() const {
        struct stat info {};
        return file_ != nullptr && ::fstat(::fileno(file_), &info) == 0 && !S_ISDIR(info.st_mode);
    }

    // The next line without LF or CR LF; false at the end of the file. A line
    // longer than the limit is read to its end and reported as too long, so
    // it costs no more memory than a short one.
    bool nextLine(std::string& line, bool& tooLong) {
        line.clear();
        tooLong = false;
        int c = std::getc(file_);
        if (c == EOF) {
            return false;
        }
        for (; c != EOF && c != '\n'; c = std::getc(file_)) {
            if (line.size() <= kMaxLineLength) {  // room for one CR more
                line.push_back(static_cast<char>(c));
            } else {
                tooLong = true;
            }
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        tooLong = tooLong || line.size() > kMaxLineLength;
        return true;
    }

private:
    FILE* file_;
};

std::string upperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

bool vorpingClient::readConfigFile() {
    if (settings_.configFileName.empty()) {
        return true;
    }
    ConfigFile file(settings_.configFileName);
    if (!file.isOpen()) {
        printLine(" Error when open file :" + settings_.configFileName + ".");
        return false;
    }
    std::string line;
    bool tooLong = false;
    while (file.nextLine(line, tooLong)) {
        const size_t equals = line.find('=');
        if (tooLong || equals == std::string::npos) {
            continue;
        }
        // The key is not trimmed: "KEY =1" names "KEY ".
        const std::string key = upperCase(line.substr(0, equals));
        const std::string value = line.substr(equals + 1);
        if (value.empty() || isOptionSet(key)) {
            continue;  // the command line wins over the file
        }
        if (!applyConfigEntry(key, value)) {
            return false;
        }
    }
    return true;
}

bool vorpingClient::applyConfigEntry(const std::string& key, const std::string& value) {
    if (const NumberRule* rule = numberRuleForKey(key)) {
        const int32_t number = parseNumber(value);
        const std::string refusal = numberRangeError(*rule, number, false);
        if (!refusal.empty()) {
            printLine(refusal);
            return false;
        }
        settings_.*(rule->field) = number;
    } else if (key == "CLIENT_TYPE") {
        const std::string type = upperCase(value);
        if (type != "SYNC" && type != "ASYNC") {
            printLine("unknown client type :" + value + ".");
            return false;
        }
        settings_.synchronous = type == "SYNC";
    } else if (key == "SERVICE_USE_REAL_CPU") {
        const std::string answer = upperCase(value);
        if (answer != "Y" && answer != "N") {
            printLine("error: should be Y or N for SERVICE_USE_REAL_CPU.");
            return false;
        }
        settings_.consumeCpu = answer == "Y";
    } else if (key == "SESSION_TYPE") {
        settings_.sessionType = value;
    } else if (key == "APPLICATION_NAME") {
        settings_.applicationName = value;
    } else if (key == "SESSION_TAG") {
        settings_.sessionTag = value;
    } else if (key == "TASK_TAG") {
        settings_.taskTag = value;
    } else {
        printLine("unknown option: " + key + ".");
        return false;
    }
    return true;
}
