#include "SDK/tools/samplecfg/samplecfg.h"

#include "servers/ork/history/CsvRecordRetriever.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"

#include <log4cxx/consoleappender.h>
#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/loglog.h>
#include <log4cxx/patternlayout.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const size_t MAX_WORD = 1023;
// Lines are read in pieces of at most this many characters.
const size_t LINE_PIECE = 63999;
const char LIST_COPY_SUFFIX[] = "_temp.kelodb";
// The history reader's layout with thread, level, logger and context, as
// log4cxx 1.0 has no TTCC layout of its own.
const char LOG_PATTERN[] = "%r [%t] %p %c %x - %m%n";
// The build platform's own type.
const char DEFAULT_OS_TYPE[] = "LINUX86";

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

log4cxx::LevelPtr levelNamed(const std::string& name) {
    if (name == "ALL") return log4cxx::Level::getAll();
    if (name == "FATAL") return log4cxx::Level::getFatal();
    if (name == "ERROR") return log4cxx::Level::getError();
    if (name == "WARN") return log4cxx::Level::getWarn();
    if (name == "INFO") return log4cxx::Level::getInfo();
    if (name == "DEBUG") return log4cxx::Level::getDebug();
    if (name == "OFF") return log4cxx::Level::getOff();
    return log4cxx::LevelPtr();
}

// Every occurrence, left to right; inserted text is not searched again.
std::string replaceAll(const std::string& text, const std::string& token, const std::string& value) {
    std::string out;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(token, from);
        if (at == std::string::npos) break;
        out.append(text, from, at - from);
        out += value;
        from = at + token.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

}  // namespace

samplecfg::samplecfg() : logLevel_(log4cxx::Level::getError()), logger_(log4cxx::Logger::getLogger("samplecfg")) {
    // Messages go only where -l and -t send them.
    log4cxx::helpers::LogLog::setQuietMode(true);
    logger_->setAdditivity(false);
    logger_->setLevel(log4cxx::Level::getOff());
}

samplecfg::~samplecfg() {
    log(log4cxx::Level::getInfo(), "Finished execution -- cleaning up.");
    logger_->removeAllAppenders();
}

void samplecfg::printUsage() {
    std::printf("Usage: samplecfg \t -m <machine_type> \n");
    std::printf("\t -m <machine_type> The string to replace @MACHINE_TYPE@ with.\n");
    std::printf("\t -h <kelo_home> The string to replace @KELO_HOME@ with.  By default it is the relative path to the "
                "root.\n");
    std::printf("\t -o <OS_type> The string to replace @INSTALL_OS_TYPE@ with.  By default it is either NTX86 or "
                "LINUX86 depending on the build platform.\n");
    std::printf("\t -c <config_file> The file which will be used to guide this program to perform its tasks.\n");
    std::printf("\t -v <version> The string to replace @VERSION_NUM@ with.\n");
    std::printf("\t -l <logfile> This is a file which the component can append information to relating to the "
                "operations being performed at runtime.\n");
    std::printf("\t -t Puts the application in test mode which sends all output to stdout.\n");
    std::printf("\t -d <debug_level> The level of debug information to be logged if -l is defined.  Possible values "
                "are (ALL | FATAL | ERROR | WARN | INFO | DEBUG | OFF)\n");
    std::printf("\t -s <stop_on_missing : YES | NO> If omitted the default behaviour is to continue if it encounters "
                "a missing file.\n");
}

void samplecfg::log(const log4cxx::LevelPtr& level, const std::string& text) {
    if (testMode_)
        std::printf("%s\n", text.c_str());
    else if (level == log4cxx::Level::getFatal())
        std::fprintf(stderr, "%s\n", text.c_str());  // what stops the run is said even without -t
    if (!logFile_.empty()) logger_->log(level, text);
}

int samplecfg::parseArgs(int argc, char** argv) {
    // Option name (lower case) -> value; the first occurrence of a name counts.
    std::map<std::string, std::string> options;
    std::string current;
    bool currentCounts = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.size() > MAX_WORD) {
            std::printf("Fatal Error: An argument is longer than %u characters.\n", static_cast<unsigned>(MAX_WORD));
            return -1;
        }
        if (!word.empty() && word[0] == '-') {
            current = lower(word.substr(1));
            currentCounts = options.emplace(current, "").second;
        } else if (current.empty()) {
            // A word before any option name is refused rather than guessed at.
            std::printf("Fatal Error: Unexpected argument %s.\n", word.c_str());
            return -1;
        } else if (currentCounts) {
            options[current] = word;
        }
    }
    for (const auto& option : options) {
        if (std::string("hvmoclstd").find(option.first) == std::string::npos || option.first.size() != 1) {
            std::fprintf(stderr, "samplecfg: unknown option -%s.\n", option.first.c_str());
            return -1;
        }
    }
    const auto value = [&](const char* name, std::string& field) {
        const auto found = options.find(name);
        if (found != options.end()) field = found->second;
    };
    value("h", home_);
    value("v", version_);
    value("m", machineType_);
    value("o", osType_);
    value("c", listFile_);
    value("l", logFile_);
    testMode_ = options.count("t") > 0;
    std::string stop;
    value("s", stop);
    stopOnMissing_ = stop == "YES";
    is64Bit_ = osType_.find("64") != std::string::npos;

    std::string level;
    value("d", level);
    if (!level.empty()) {
        logLevel_ = levelNamed(level);
        if (!logLevel_) {
            std::printf("Fatal Error: Debug level not a proper level setting.  See usage: \n");
            return -1;
        }
    }
    if (setUpLogging() != 0) return -1;
    if (home_.empty()) log(log4cxx::Level::getInfo(), "Home not set.  It will be set to the relative path.");
    return 0;
}

int samplecfg::setUpLogging() {
    // The list reader stays silent.
    log4cxx::LoggerPtr reader = log4cxx::Logger::getLogger("DataHistory.HistoryQuerier.CsvRecordRetriever");
    reader->addAppender(log4cxx::AppenderPtr(
        new log4cxx::ConsoleAppender(log4cxx::LayoutPtr(new log4cxx::PatternLayout(LOG_PATTERN)))));
    reader->setLevel(log4cxx::Level::getOff());
    reader->setAdditivity(false);
    if (logFile_.empty()) return 0;
    // log4cxx reports a file it cannot open only through its own quiet log.
    const int fd = ::open(logFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::printf("Fatal Error: Unable to set up logger using file %s.\n", logFile_.c_str());
        return -1;
    }
    ::close(fd);
    log4cxx::LayoutPtr layout(new log4cxx::PatternLayout(LOG_PATTERN));
    logger_->addAppender(log4cxx::AppenderPtr(new log4cxx::FileAppender(layout, logFile_, true, true, 1024)));
    logger_->setLevel(logLevel_);
    log(log4cxx::Level::getInfo(), "Logger is configured with Level = " + logLevel_->toString());
    return 0;
}

int samplecfg::checkInput() {
    log(log4cxx::Level::getInfo(), "Entering samplecfg::checkInput");
    int result = 0;
    if (version_.empty()) {
        log(log4cxx::Level::getInfo(), "Setting version number automatically");
        version_ = "4.0";
        log(log4cxx::Level::getInfo(), "Version set to " + version_);
    }
    if (machineType_.empty()) {
        log(log4cxx::Level::getFatal(), "Fatal Error: Machine Type not defined.  See program usage.");
        result = -1;
    }
    if (osType_.empty()) {
        osType_ = DEFAULT_OS_TYPE;
        log(log4cxx::Level::getInfo(), "OS_TYPE not defined.  Setting to " + osType_);
    }
    if (!listFile_.empty()) return result;
    log(log4cxx::Level::getInfo(), "Config File not defined.  Setting to default.");
    listFile_ = home_;
    if (listFile_.empty()) {
        const char* home = std::getenv("KELO_HOME");
        listFile_ = home ? home : "";
    }
    if (listFile_.empty()) {
        log(log4cxx::Level::getFatal(),
            "Fatal Error: Config file not explicitly defined, home not set, and KELO_HOME not defined.");
        result = -1;
    }
    listFile_ += "/" + version_ + "/" + machineType_ + "/lib/" + "samplecfg.cfg";
    log(log4cxx::Level::getDebug(), "Config File set to: " + listFile_);
    return result;
}

int samplecfg::run() {
    log(log4cxx::Level::getInfo(), "Entering samplecfg::run");
    const std::string copy = listFile_ + LIST_COPY_SUFFIX;
    // The copy decides which files are rewritten: only its owner may change
    // it. A stale copy (or a link planted in its place) is replaced by a
    // fresh file of mode 0600 that the copy then fills.
    ::unlink(copy.c_str());
    const int created = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created >= 0) ::close(created);
    if (created < 0 || deployutils::copyFile(listFile_.c_str(), copy.c_str()) != 0) {
        log(log4cxx::Level::getFatal(), "Fatal Error: Unable to copy file " + listFile_ +
                                            ". Make sure file exists and permissions are set.");
        return -1;
    }
    // A line end after the last line, so that it is a whole record.
    const int appended = ::open(copy.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (appended < 0) {
        log(log4cxx::Level::getFatal(), "Fatal Error: Unable to open temp file: " + copy);
        return -1;
    }
    const bool lineEndWritten = ::write(appended, "\n", 1) == 1;
    ::close(appended);
    if (!lineEndWritten) {
        log(log4cxx::Level::getFatal(), "Fatal Error: Unable to open temp file: " + copy);
        return -1;
    }

    const size_t slash = listFile_.rfind('/');
    const std::string directory = slash == std::string::npos ? "./" : listFile_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? listFile_ : listFile_.substr(slash + 1);
    CsvRecordRetriever reader(directory, name, "temp", ',');

    tokens_["@VERSION_NUM@"] = version_;
    tokens_["@MACHINE_TYPE@"] = machineType_;
    tokens_["@INSTALL_OS_TYPE@"] = osType_;
    tokens_["@LIB@"] = is64Bit_ ? "lib64" : "lib";
    tokens_["@VOR_LD_PATH@"] =
        is64Bit_ ? "${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib:${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib64"
                 : "${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib";

    HistoryFields record;
    while (reader.getNextRecord(record)) {
        if (record.empty() || record[0].empty() || record[0].compare(0, 2, "//") == 0 || record[0][0] == '\n' ||
            record[0][0] == '\r')
            continue;
        const std::string& sample = record[0];
        if (record.size() < 2) {
            log(log4cxx::Level::getFatal(), "Fatal Error: Malformed config file: Missing 'hint' after filepath: " + sample);
            return 1;
        }
        std::string relativeHome = home_;
        if (home_.empty()) {
            const int hint = std::atoi(record[1].c_str());
            for (int i = 0; i < hint; ++i) relativeHome += i == 0 ? ".." : "/..";
        }
        tokens_["@KELO_HOME@"] = relativeHome;
        const std::string path = (home_.empty() ? std::string("../../..") : home_) + "/" + version_ + "/" + sample;
        for (const auto& token : tokens_) {
            if (replaceString(path, token.first, token.second) == 0) continue;
            log(log4cxx::Level::getError(),
                "Error: replaceString failed on file " + sample + " When replacing " + token.first);
            if (stopOnMissing_) return -1;
        }
    }
    deployutils::deleteFile(copy.c_str());
    return 0;
}

int samplecfg::replaceString(const std::string& path, const std::string& token, const std::string& value) {
    log(log4cxx::Level::getInfo(), "Entering samplecfg::replaceString()");
    log(log4cxx::Level::getDebug(), "Attempting to replace " + token + " with " + value + " in file " + path);
    if (token.empty()) return 0;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        log(log4cxx::Level::getError(), "Error: Unable to open source file" + path + " for reading.");
        return -1;
    }
    const std::string temporary = path + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        log(log4cxx::Level::getError(), "Error: Unable to open temp file for writing.");
        return -1;
    }
    std::vector<char> piece(LINE_PIECE + 1);
    bool written = true;
    while (std::fgets(piece.data(), static_cast<int>(piece.size()), in)) {
        const std::string line = replaceAll(piece.data(), token, value);
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) written = false;
    }
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (std::fclose(out) != 0) written = false;
    if (readFailed || !written) {
        std::remove(temporary.c_str());
        log(log4cxx::Level::getError(), "Error: Unable to open temp file for writing.");
        return -1;
    }
    // Renamed over the original in one step: a failure leaves it as it was.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        log(log4cxx::Level::getError(), "Error: Failed to rename temp file.");
        return -1;
    }
    return 0;
}
