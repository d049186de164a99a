#ifndef SDK_TOOLS_SAMPLECFG_SAMPLECFG_H
#define SDK_TOOLS_SAMPLECFG_SAMPLECFG_H

#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <map>
#include <string>

// Fills the installation-specific values into the sample files named by a
// list file, in place: six placeholder tokens per file.
class samplecfg {
public:
    samplecfg();
    ~samplecfg();
    samplecfg(const samplecfg&) = delete;
    samplecfg& operator=(const samplecfg&) = delete;

    // 0, or -1 after printing why.
    int parseArgs(int argc, char** argv);
    int checkInput();
    // The exit status: 0, 1 for an entry without a hint, -1 for a list that
    // cannot be prepared or a failed file when stopping on missing files.
    int run();
    int replaceString(const std::string& path, const std::string& token, const std::string& value);

    static void printUsage();

private:
    void log(const log4cxx::LevelPtr& level, const std::string& text);
    int setUpLogging();

    std::string home_;
    std::string version_;
    std::string machineType_;
    std::string osType_;
    std::string listFile_;
    std::string logFile_;
    log4cxx::LevelPtr logLevel_;
    bool testMode_ = false;
    bool stopOnMissing_ = false;
    bool is64Bit_ = false;
    log4cxx::LoggerPtr logger_;
    // Token -> value, applied in ascending byte order of the token.
    std::map<std::string, std::string> tokens_;
};

#endif
