// The program's failures as a user meets them: each ends with a non-zero
// status and says why on standard error.
#include "solo/agent/tests/AgentStack.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace agent_test;

struct FailureCase {
    const char* name;
    std::vector<std::string> options;  // "{conf}" stands for the resource file
    // The resource file; "{agent}" stands for this host's agent line. Null: none is written.
    const char* conf;
    bool withHome;
    bool portTaken;
    // For "-U": the desktop's opener ("" none at all), run with PATH holding only its folder.
    const char* opener;
    int status;
    // On standard error, in this order; "{port}" and "{host}" are filled in,
    // a number is a catalogue text.
    std::vector<std::string> errorTexts;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const std::vector<FailureCase> CASES = {
    {"UnknownOption", {"-Z"}, nullptr, true, false, nullptr, 1, {"unknown option -Z", "Usage: "}},
    {"UnknownWord", {"--bogus"}, nullptr, true, false, nullptr, 1, {"unknown option --bogus", "Usage: "}},
    {"OptionWithoutItsValue", {"-x", "-c"}, nullptr, true, false, nullptr, 1, {"option -c needs a value", "Usage: "}},
    {"StopLocalWithoutAgent",
     {"-slocal", "-c", "{conf}"}, "{agent}", true, false, nullptr, 1, {"70020:{host}:{port}", "70022"}},
    {"StopAllWithoutAgent", {"-s", "-c", "{conf}"}, "{agent}", true, false, nullptr, 1, {"70020:{host}:{port}"}},
    {"NoHomeAndNoResourceFile", {}, nullptr, false, false, nullptr, 250, {"70001", "70069"}},
    {"NoHomeWithResourceFile", {"-x", "-q", "-e", "-c", "{conf}"}, "{agent}", false, false, nullptr, 250,
     {"70001", "70069"}},
    {"StopWithoutHome", {"-slocal"}, nullptr, false, false, nullptr, 250, {"70001", "70072"}},
    {"PortInUse", {"-x", "-q", "-e", "-c", "{conf}"}, "{agent}", true, true, nullptr, 253, {"70005:{port}", "70069"}},
    {"EmptyResourceFile", {"-x", "-q", "-e", "-c", "{conf}"}, "", true, false, nullptr, 254, {"70046:{host}", "70069"}},
    {"MalformedResourceFile", {"-c", "{conf}"}, "{agent}AGENT:1:other:4\n", true, false, nullptr, 255,
     {"Resource file line 2: The resource file line is missing field 5 (instance manager count): AGENT:1:other:4",
      "70069"}},
    {"MissingResourceFile", {"-c", "{conf}.missing"}, nullptr, true, false, nullptr, 255,
     {"rud_resource.conf.missing cannot be opened", "70069"}},
    {"BrowserOpenerMissing", {"-U", "http://console.invalid/", "-c", "{conf}"}, "{agent}", true, false, "", 1,
     {"The browser could not be opened for http://console.invalid/: xdg-open could not be started"}},
    {"BrowserOpenerFails", {"-U", "http://console.invalid/", "-c", "{conf}"}, "{agent}", true, false,
     "#!/bin/sh\nexit 3\n", 1,
     {"The browser could not be opened for http://console.invalid/: xdg-open ended with status 3"}},
};

std::string replaced(std::string text, const std::string& name, const std::string& value) {
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    return text;
}

class CommandLineFailureTest : public AgentStackTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    std::string fill(const std::string& text) {
        return replaced(replaced(replaced(text, "{conf}", conf), "{port}", std::to_string(port)), "{host}", hostName());
    }
    // "70020:a:b" is catalogue text 70020 with the parameters a and b.
    std::string expected(const std::string& entry) {
        if (entry.empty() || !std::isdigit(static_cast<unsigned char>(entry[0]))) return fill(entry);
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t colon; (colon = entry.find(':', start)) != std::string::npos; start = colon + 1)
            parts.push_back(fill(entry.substr(start, colon - start)));
        parts.push_back(fill(entry.substr(start)));
        const int32_t id = std::stoi(parts[0]);
        if (parts.size() == 1) return text(id);
        if (parts.size() == 2) return vor::formatMessage(id, parts[1].c_str()).c_str();
        return vor::formatMessage(id, parts[1].c_str(), parts[2].c_str()).c_str();
    }
};

TEST_P(CommandLineFailureTest, ExitsNonZeroAndSaysWhyOnTheErrorOutput) {
    const FailureCase& c = GetParam();
    if (c.conf) writeFile(conf, replaced(c.conf, "{agent}", "AGENT:" + std::to_string(port) + ":localhost:1:4:L:1\n"));
    int taken = -1;
    if (c.portTaken) {
        taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address));
        ASSERT_EQ(0, listen(taken, 1));
    }
    std::map<std::string, std::string> env;
    if (c.opener) {
        mkdir(home.file("desktop").c_str(), 0755);
        env["PATH"] = home.file("desktop");
        if (*c.opener) {
            writeFile(home.file("desktop/xdg-open"), c.opener);
            chmod(home.file("desktop/xdg-open").c_str(), 0755);
        }
    }
    std::vector<std::string> options;
    for (const std::string& option : c.options) options.push_back(fill(option));

    EXPECT_EQ(c.status, runTool(options, env, c.withHome));
    if (taken >= 0) close(taken);
    const std::string said = readFile(errors);
    size_t from = 0;
    for (const std::string& entry : c.errorTexts) {
        const std::string wanted = expected(entry);
        const size_t at = said.find(wanted, from);
        EXPECT_NE(std::string::npos, at) << "missing or out of order: " << wanted << "\nin:\n" << said;
        if (at != std::string::npos) from = at + wanted.size();
    }
    if (!c.withHome) {
        EXPECT_EQ(std::string::npos, said.find("/conf/rud_resource.conf")) << "no path under an unset KELO_HOME";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineFailureTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
