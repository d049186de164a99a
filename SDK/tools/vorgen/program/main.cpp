// vorgen: generates message classes, Java client and service skeletons and
// run scripts from a definition file, or runs one command with its output captured.
#include "SDK/tools/vorgen/BuildInfo.h"
#include "SDK/tools/vorgen/program/CommandLineOptions.h"
#include "SDK/tools/vorgen/program/Driver.h"
#include "base/KeloI18n.h"
#include "SDK/tools/vorgen/program/RunCommand.h"
#include "common/wire/VorVersion.h"

#include <ace/OS_main.h>
#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include <cstdio>

namespace {

// log4cxx 1.0 has no TTCC layout; this pattern writes the same fields.
void setUpLogging() {
    try {
        auto layout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%r [%t] %p %c %x - %m%n"));
        auto appender = std::make_shared<log4cxx::FileAppender>(layout, LOG4CXX_STR("vorgen.log"), true, true, 1024);
        log4cxx::helpers::Pool pool;
        appender->activateOptions(pool);
        log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
        root->addAppender(appender);
        root->setLevel(log4cxx::Level::getError());
    } catch (...) {
        // The tool works without its log.
    }
}

void printBanner() {
    std::printf("\nCorvane Voralis Code Generation Utility.\n");
    std::printf("This utility is internal to the Corvane Voralis SDK.\nThere is no general information available about its usage.\n");
    std::printf("%s\n", vor::versionLine("Corvane Voralis").c_str());
    std::printf("%s\n", vor::noticeLine());
    std::fflush(stdout);
}

const char USAGE[] =
    "Usage: vorgen -d <definition file> [-u] [-r] [-cppversion]\n"
    "       vorgen -e \"<command line>\"\n"
    "       vorgen -h\n"
    "       vorgen -V\n"
    "  -d  generates what the definition file defines, each file to its target's location\n"
    "  -u  rewrites the definition file with @@VORGEN_TIMESTAMP@@ filled in\n"
    "  -r  deletes the definition file after generation\n"
    "  -cppversion  gives the C++ class of an autoversioned message the Java class's version field,\n"
    "      so that the two read each other's bytes (without it the C++ class has none)\n"
    "  -e  runs one command line (no shell) and prints its output\n"
    "  -h  prints this usage\n"
    "  -V  prints the version\n";

}  // namespace

int ACE_TMAIN(int argc, ACE_TCHAR* argv[]) {
    setUpLogging();
    KeloI18n::instance()->init(0, nullptr);
    vorgen::CommandLineOptions options;
    options.parse(argc, argv);
    if (options.empty()) return 0;
    // "--help" is the option named "-help".
    if (options.has("h") || options.has("-help")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (options.has("V")) {
        std::printf("%s\n%s\n", vor::versionLine().c_str(), vor::noticeLine());
        return 0;
    }
    const std::string unknown = options.unknownName({"d", "u", "r", "e", "h", "V", "cppversion"});
    if (!unknown.empty()) {
        std::fprintf(stderr, "vorgen: unknown option -%s.\n", unknown.c_str());
        std::fputs(USAGE, stdout);
        return 1;
    }
    if (options.has("e")) return vorgen::runCommand(options.value("e"));
    printBanner();
    // -1 leaves the process as status 255.
    return vorgen::processDefinitionFile(options) == 0 ? 0 : 255;
}
