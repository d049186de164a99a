// Runs the built vorgen in a fresh folder, as a user would, and checks its
// console output, exit status and files.
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using testing_util::fileExists;
using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

struct ProgramRun {
    std::string out;
    std::string err;
    int status;
};

// words are passed through the shell as written (quote them there).
ProgramRun runVorgen(const TempDir& dir, const std::string& words, const char* umaskText = "022") {
    std::string command = "cd '" + dir.path() + "' && umask " + umaskText + " && '" + VORGEN_PROGRAM + "' " + words +
                          " > .out 2> .err";
    int raw = std::system(command.c_str());
    ProgramRun run{readFile(dir.file(".out")), readFile(dir.file(".err")), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
    std::remove(dir.file(".out").c_str());
    std::remove(dir.file(".err").c_str());
    return run;
}

int modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

const std::string BANNER_START = "\nCorvane Voralis Code Generation Utility.\n";

std::string definitions(const std::string& body) { return "<definitions>" + body + "</definitions>"; }

const std::string ONE_MESSAGE =
    definitions("<definition type='message' name='M'><datamember name='x' type='int'/>"
                "<target name='java'/></definition>");

TEST(VorgenProgramTest, CommandLineTable) {
    const struct {
        const char* words;
        const char* file;     // the definition file written before the run, when not null
        const char* content;  // its content
        const char* out;      // expected standard output after the banner; null: no banner at all
        const char* err;
        int status;
    } cases[] = {
        {"", nullptr, "", nullptr, "", 0},
        {"-d none.xml", nullptr, "", "", "  .ERROR: Invalid defintion file \"none.xml\".\n", 255},
        {"-d", nullptr, "", "", "  .ERROR: Invalid defintion file \"\".\n", 255},
        {"-D f.xml", "f.xml", "<definitions/>", "Parsing definition file \"f.xml\" \n", "", 0},
        {"-d f.xml -d none.xml", "f.xml", "<definitions/>", "Parsing definition file \"f.xml\" \n", "", 0},
        {"-d none.xml f.xml", "f.xml", "<definitions/>", "Parsing definition file \"f.xml\" \n", "", 0},
        {"stray -d f.xml", "f.xml", "not xml", "Parsing definition file \"f.xml\" \n", "", 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.file) writeFile(dir.file(c.file), c.content);
        ProgramRun run = runVorgen(dir, c.words);
        if (c.out == nullptr) {
            EXPECT_EQ(run.out, "") << c.words;
        } else {
            ASSERT_EQ(run.out.rfind(BANNER_START, 0), 0u) << c.words << ": " << run.out;
            // The banner ends with the version line and the notice line below it.
            size_t bannerEnd = run.out.find("\nCorvane Voralis 4.");
            bannerEnd = run.out.find('\n', run.out.find('\n', bannerEnd + 1) + 1) + 1;
            EXPECT_EQ(run.out.substr(bannerEnd), c.out) << c.words;
        }
        EXPECT_EQ(run.err, c.err) << c.words;
        EXPECT_EQ(run.status, c.status) << c.words;
    }
}

// -h and an unknown option: the usage on standard output, no banner and
// nothing generated; the unknown option named on standard error.
TEST(VorgenProgramTest, HelpAndUnknownOptions) {
    const struct {
        const char* words;
        const char* err;
        int status;
    } cases[] = {
        {"-h", "", 0},
        {"--help", "", 0},
        {"--bogus", "vorgen: unknown option --bogus.\n", 1},
        {"-H -d f.xml", "", 0},
        {"-x", "vorgen: unknown option -x.\n", 1},
        {"-d f.xml -help", "vorgen: unknown option -help.\n", 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.file("f.xml"), ONE_MESSAGE);
        ProgramRun run = runVorgen(dir, c.words);
        EXPECT_EQ(0u, run.out.rfind("Usage: vorgen -d <definition file> [-u] [-r] [-cppversion]\n", 0)) << c.words << run.out;
        EXPECT_NE(std::string::npos, run.out.find("\n       vorgen -e \"<command line>\"\n")) << run.out;
        EXPECT_EQ(run.err, c.err) << c.words;
        EXPECT_EQ(run.status, c.status) << c.words;
        EXPECT_FALSE(fileExists(dir.file("M.java"))) << c.words;
    }
}

TEST(VorgenProgramTest, VersionPrintsTheVersionAndNoticeLinesOnly) {
    TempDir dir;
    ProgramRun run = runVorgen(dir, "-V");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    EXPECT_TRUE(testing_util::regexMatch(run.out, testing_util::Regex("Voralis 4\\.0\\.0\\.[0-9]+, [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}\n[^\n]+\n")))
        << run.out;
}

TEST(VorgenProgramTest, BannerVersionLine) {
    TempDir dir;
    writeFile(dir.file("f.xml"), "<definitions/>");
    ProgramRun run = runVorgen(dir, "-d f.xml");
    // The tool's build date, which a build across midnight can set apart
    // from this test's own, in the form of __DATE__ ("Dec  7 2026").
    const testing_util::Regex expected(std::string("Corvane Voralis 4\\.0\\.0\\.") + VORGEN_BUILD_NUMBER +
                              ", [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}\n");
    EXPECT_TRUE(testing_util::regexSearch(run.out, expected)) << run.out;
}

TEST(VorgenProgramTest, UnsupportedMemberIsReportedAndTheNextTargetGenerated) {
    TempDir dir;
    writeFile(dir.file("f.xml"),
              definitions("<definition type='message' name='M'><datamember name='u' type='unsigned int'/>"
                          "<target name='java' location='j'/><target name='cpp' location='c'/></definition>"));
    ProgramRun run = runVorgen(dir, "-d f.xml");
    EXPECT_EQ(run.err, "  .ERROR: while generating class \"M\"");
    EXPECT_NE(run.out.find(" (The type \"unsigned int\" of the member \"u\" is not supported for the target JAVA.)\n"
                           "  .Message class \"M\" generated to file \"c/M.h\""),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(fileExists(dir.file("j/M.java")));
    EXPECT_TRUE(fileExists(dir.file("c/M.h")));
    // Only error-level lines reach the log; the report is a warning.
    std::string log = fileExists(dir.file("vorgen.log")) ? readFile(dir.file("vorgen.log")) : "";
    EXPECT_EQ(log.find("WARN"), std::string::npos) << log;
}

TEST(VorgenProgramTest, GeneratesIntoMissingFoldersWithModesLessTheUmask) {
    TempDir dir;
    writeFile(dir.file("f.xml"),
              definitions("<definition type='message' name='M'><datamember name='x' type='int'/>"
                          "<target name='java' location='one/two'/><target name='cpp' location='one/two'/></definition>"
                          "<definition type='runscript' name='X'><dependency name='a.jar' selected='true'/>"
                          "<target name='java' location='run'/></definition>"));
    ::chmod(dir.file("f.xml").c_str(), 0600);
    ProgramRun run = runVorgen(dir, "-d f.xml -u");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("  .Message class \"M\" generated to file \"one/two/M.java\" ... ("), std::string::npos);
    EXPECT_EQ(modeOf(dir.file("one/two/M.java")), 0644);
    EXPECT_EQ(modeOf(dir.file("one/two/M.h")), 0644);
    EXPECT_EQ(modeOf(dir.file("run/RunX.bat")), 0644);
    EXPECT_EQ(modeOf(dir.file("run/RunX.sh")), 0755);
    EXPECT_EQ(modeOf(dir.file("f.xml")), 0600);
    EXPECT_NE(readFile(dir.file("run/RunX.sh")).find("\"$KELO_DEPLOY_DIR/a.jar:$KELO_HOME/lib/kelo.jar\""), std::string::npos);
}

TEST(VorgenProgramTest, RewriteThenDelete) {
    TempDir dir;
    std::string text = "<definitions><!-- at @@VORGEN_TIMESTAMP@@ @@OTHER@@ --></definitions>";
    writeFile(dir.file("f.xml"), text);
    ProgramRun rewrite = runVorgen(dir, "-d f.xml -u");
    std::string rewritten = readFile(dir.file("f.xml"));
    long long seconds = std::atoll(rewritten.substr(rewritten.find("at ") + 3).c_str());
    long long now = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_GT(seconds, now - 3600) << rewritten;
    EXPECT_NE(rewritten.find("@@OTHER@@"), std::string::npos);
    EXPECT_EQ(rewrite.out.find("deleted"), std::string::npos);

    writeFile(dir.file("g.xml"), text);
    ProgramRun both = runVorgen(dir, "-u -r -d g.xml");
    EXPECT_NE(both.out.find("Parsing definition file \"g.xml\" \n  .Definition \"g.xml\" deleted.\n"), std::string::npos)
        << both.out;
    EXPECT_FALSE(fileExists(dir.file("g.xml")));
    EXPECT_EQ(both.status, 0);
}

TEST(VorgenProgramTest, SkeletonsAndWarnings) {
    TempDir dir;
    writeFile(dir.file("f.xml"),
              definitions("<definition type='client' name='Client' mode='async'><target name='cpp'/></definition>"
                          "<definition type='runscript' name='X'><target name='cpp'/></definition>"
                          "<definition type='client' name='Pricer' mode='async'><target name='java' location='gen'/>"
                          "</definition>"));
    ProgramRun run = runVorgen(dir, "-d f.xml");
    // The client's warnings carry no line end.
    const std::string clientWarning = "  .WARNING: Generation of Client is not supported for CPP targets";
    const std::string scriptWarning = "  .WARNING: Run script only available for Java Target at this time.\n";
    EXPECT_NE(run.out.find(clientWarning + clientWarning + scriptWarning + scriptWarning +
                           "  .Client class \"Pricer\" generated to file \"gen/Pricer.java\""),
              std::string::npos)
        << run.out;
    for (const char* empty : {"Client.h", "ClientCallback.cpp", "RunX.bat", "RunX.sh"}) {
        ASSERT_TRUE(fileExists(dir.file(empty))) << empty;
        EXPECT_EQ(readFile(dir.file(empty)), "") << empty;
    }
    EXPECT_NE(readFile(dir.file("gen/PricerCallback.java")).find("class PricerCallback"), std::string::npos);
}

bool processRunning(const std::string& commandPart) {
    DIR* proc = ::opendir("/proc");
    bool found = false;
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline");
        std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        for (char& c : text)
            if (c == '\0') c = ' ';
        if (text.find(commandPart) != std::string::npos && text.find("vorgen") == std::string::npos) found = true;
    }
    if (proc) ::closedir(proc);
    return found;
}

TEST(VorgenProgramTest, RunCommandMode) {
    TempDir dir;
    auto start = std::chrono::steady_clock::now();
    // A unique sleep length marks the test's own processes in /proc.
    ProgramRun slow = runVorgen(dir, "-e 'sh -c \"sleep 7.31; echo late\"'");
    EXPECT_EQ(slow.out, "Timed out\n");
    EXPECT_EQ(slow.status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(processRunning("sleep 7.31"));

    EXPECT_EQ(runVorgen(dir, "-e 'sh -c \"echo oops >&2\"'").out, "oops\n");
    ProgramRun missing = runVorgen(dir, "-e no-such-program-here");
    EXPECT_EQ(missing.out.rfind("Could not start the process: \nLast error: ", 0), 0u) << missing.out;

    // The second, shorter output must not show the first run's tail.
    EXPECT_EQ(runVorgen(dir, "-e 'seq 10'").out, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    EXPECT_EQ(runVorgen(dir, "-e 'echo one'").out, "one\n");

    writeFile(dir.file("f.xml"), ONE_MESSAGE);
    ProgramRun withDefinitions = runVorgen(dir, "-d f.xml -e 'echo only'");
    EXPECT_EQ(withDefinitions.out, "only\n");
    EXPECT_FALSE(fileExists(dir.file("M.java")));
}

}  // namespace
