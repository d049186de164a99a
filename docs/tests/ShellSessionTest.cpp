// Every command a page shows in a shell session (a "console" block: "$ "
// lines, each followed by what it prints) runs here, in a fresh folder
// against a stack that scripts/run.sh --serve started, as a reader would run
// it from the source tree; or it is listed below as not runnable here, with
// the reason. A command exits 0 unless it ends with "# status N", and each
// line it is shown to print (but "...") is among what it printed, a
// "<placeholder>" there standing for any text.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/LocalStack.h"
#include "docs/tests/Markdown.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_util::readFile;

const fs::path kSource = KELO_SOURCE_DIR;

const char* const kRunCommand = "scripts/run.sh --serve";

const struct {
    const char* start;
    const char* reason;
} kNotRunnable[] = {
    {kRunCommand, "the run command itself: this test starts it on the page's stack to run the others against"},
};

struct Command {
    std::string text;
    int status = 0;
    std::vector<std::string> shown;
    int line = 0;
};

std::vector<Command> commandsOf(const std::string& page) {
    static const testing_util::Regex status(R"(#[^#]*\bstatus\s+(\d+)\s*$)");
    std::vector<Command> commands;
    for (const docs::Fence& fence : docs::fences(page)) {
        if (fence.info != "console") continue;
        std::istringstream lines(fence.body);
        int line = fence.line;
        for (std::string text; std::getline(lines, text);) {
            ++line;
            if (text.compare(0, 2, "$ ") == 0) {
                Command command;
                command.text = text.substr(2);
                command.line = line;
                testing_util::RegexMatch found;
                if (testing_util::regexSearch(command.text, found, status)) command.status = std::stoi(found[1].str());
                commands.push_back(command);
            } else if (!commands.empty() && text != "..." && !text.empty()) {
                commands.back().shown.push_back(text);
            }
        }
    }
    return commands;
}

const char* notRunnableReason(const std::string& command) {
    for (const auto& entry : kNotRunnable)
        if (command.compare(0, std::string(entry.start).size(), entry.start) == 0) return entry.reason;
    return nullptr;
}

// A shown line as a pattern: blanks stand for any run of blanks, a
// "<placeholder>" for any text.
testing_util::Regex shownPattern(const std::string& line) {
    std::string pattern;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '<' && line.find('>', i) != std::string::npos) {
            pattern += ".*";
            i = line.find('>', i);
        } else if (c == ' ' || c == '\t') {
            pattern += "\\s+";
            while (i + 1 < line.size() && (line[i + 1] == ' ' || line[i + 1] == '\t')) ++i;
        } else if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            pattern += std::string("\\") + c;
        } else {
            pattern += c;
        }
    }
    return testing_util::Regex(pattern);
}

std::string replaced(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& value : values)
        for (size_t at = text.find(value.first); at != std::string::npos; at = text.find(value.first, at))
            text.replace(at, value.first.size(), value.second), at += value.second.size();
    return text;
}

std::string printedPassword(const std::string& out) {
    const std::string mark = "keloguard: password: ";
    const size_t at = out.find(mark);
    if (at == std::string::npos) return "";
    const size_t start = at + mark.size();
    return out.substr(start, out.find('\n', start) - start);
}

void expectShown(const Command& command, const std::string& printed,
                 const std::map<std::string, std::string>& placeholders, const std::string& where) {
    for (const std::string& line : command.shown)
        EXPECT_TRUE(testing_util::regexSearch(printed, shownPattern(replaced(line, placeholders))))
            << where << ": " << command.text << "\nshown: " << line << "\nprinted:\n" << printed;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// One page's commands in order, against one stack of their own.
void runPage(const fs::path& page, const std::vector<Command>& commands) {
    testing_util::LocalStack stack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT);
    // The web console's line that run.sh's own default file has (the test's
    // stack is on free ports).
    std::ofstream(stack.conf(), std::ios::app)
        << "WEBGUI:" << testing_util::freeLoopbackPort() << ":localhost:startguiservice\n";
    // The stack's own temporary folder: the deployment step keeps a folder
    // there, which goes with the stack's.
    fs::create_directory(stack.file("tmp"));
    auto run = stack.startRunCommand({"--serve"}, stack.file("serve.out"), {{"TMPDIR", stack.file("tmp")}});
    // Whatever a failed page left of the stack is ended with it.
    struct EndLeftovers {
        const testing_util::LocalStack& stack;
        ~EndLeftovers() {
            for (pid_t pid : stack.processesInFolder()) ::kill(pid, SIGKILL);
        }
    } endLeftovers{stack};
    ASSERT_TRUE(testing_util::eventually(
        [&] {
            return readFile(stack.file("serve.out")).find("run: the stack keeps running") != std::string::npos ||
                   !testing_util::processRuns(run->pid());
        },
        300000))
        << readFile(stack.file("serve.out"));
    ASSERT_NE(std::string::npos, readFile(stack.file("serve.out")).find("run: the stack keeps running"))
        << readFile(stack.file("serve.out"));
    const std::string password = printedPassword(readFile(stack.file("serve.out")));
    ASSERT_FALSE(password.empty()) << readFile(stack.file("serve.out"));

    // The reader's folder: the source tree's folders a command names, and
    // room for what a command writes.
    testing_util::TempDir reader;
    fs::create_directory_symlink(KELO_BUILD_DIR, reader.file("build"));
    for (const char* folder : {"samples", "scripts", "docs"})
        fs::create_directory_symlink(kSource / folder, reader.file(folder));
    // The tour's folder stands for the stack's too.
    const std::map<std::string, std::string> placeholders{{"<stack-folder>", stack.path()},
                                                          {"~/kelo-stack", stack.path()},
                                                          {"<password>", password},
                                                          {"<wrong password>", "not-" + password}};
    // A temporary folder of the reader's own, which goes with the reader's folder.
    fs::create_directory(reader.file("tmp"));
    const std::map<std::string, std::string> env{{"KELO_HOME", stack.path()},
                                                 {"ANKCC_FILE", reader.file("credential-cache")},
                                                 {"TMPDIR", reader.file("tmp")}};
    // A disabled application's consumer is let go once its session manager
    // has ended, which the disable does not wait for; an enable before then
    // answers 25036, as the page says. So an enable waits for the director's
    // line that the consumer it let go last is no longer registered.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string directorLog = stack.file(std::string("logs/lum.") + host + ".log");
    const auto consumersLetGo = [&] {
        return countOf(readFile(directorLog), "changing state from <Resource Not Requested> to <Consumer Not Registered>");
    };
    size_t letGoBeforeDisable = 0;
    bool disabled = false;
    int index = 0;
    for (const Command& command : commands) {
        if (command.text.find(" app disable ") != std::string::npos) {
            letGoBeforeDisable = consumersLetGo();
            disabled = true;
        }
        if (disabled && command.text.find(" app enable ") != std::string::npos) {
            EXPECT_TRUE(testing_util::eventually([&] { return consumersLetGo() > letGoBeforeDisable; }, 180000))
                << readFile(directorLog);
            disabled = false;
        }
        const std::string where = fs::relative(page, kSource).string() + ":" + std::to_string(command.line);
        // What the run command is shown to print is checked against the run that hosts the others.
        if (command.text.compare(0, std::string(kRunCommand).size(), kRunCommand) == 0)
            expectShown(command, readFile(stack.file("serve.out")), placeholders, where);
        if (notRunnableReason(command.text)) continue;
        const std::string output = reader.file("command-" + std::to_string(++index) + ".out");
        testing_util::ChildProcess shell({"/bin/bash", "-c", replaced(command.text, placeholders)}, env,
                                         reader.path(), output);
        shell.closeInput();
        EXPECT_EQ(command.status, shell.wait(180000)) << where << ": " << command.text << "\n" << readFile(output);
        expectShown(command, readFile(output), placeholders, where);
    }
    std::printf("%s: %d commands run\n", fs::relative(page, kSource).c_str(), index);
    ::kill(run->pid(), SIGINT);
    EXPECT_NE(-1, run->wait(60000)) << readFile(stack.file("serve.out"));
}

TEST(ShellSessionTest, EveryShownCommandRunsOrIsListedWithItsReason) {
    std::map<std::string, int> listedUses;
    for (const fs::path& page : docs::markdownFiles(kSource)) {
        const std::vector<Command> commands = commandsOf(docs::readText(page));
        bool runnable = false;
        for (const Command& command : commands) {
            for (const auto& entry : kNotRunnable)
                if (command.text.compare(0, std::string(entry.start).size(), entry.start) == 0) ++listedUses[entry.start];
            runnable = runnable || !notRunnableReason(command.text);
        }
        if (!runnable) continue;
        SCOPED_TRACE(page.string());
        runPage(page, commands);
    }
    // A listed command no page shows any more is a stale entry.
    for (const auto& entry : kNotRunnable) EXPECT_LT(0, listedUses[entry.start]) << entry.start;
}

}  // namespace
