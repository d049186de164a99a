/*
 * Drives a headless browser as a child process and hands back the DOM it prints. Every public call
 * goes through run(), which starts a new process on the one profile below the test's folder, so
 * cookies carry over from call to call. A picture needs a run of its own after the one for the
 * DOM. Any failed run reads as an empty DOM.
 */
#include "CLI_R/keloconsole/tests/ConsoleBrowser.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace console_test {

namespace {

const char* const BROWSER = "/usr/bin/chromium";
// Real time allowed for the whole process, unlike the page's virtual time below.
const int BROWSER_WAIT_MS = 60000;
// Enough for the log-on and its redirect, below the pages' own refresh
// (which would otherwise run the browser's virtual clock for ever).
const int VIRTUAL_TIME_MS = 3000;

// Escapes what could end a double-quoted attribute or start a character reference, so that a
// password such as a"b&c reaches the form unchanged.
std::string htmlAttribute(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
}

// Splits at white space without regard to quotes, so no single option, a screenshot path included,
// may hold a blank.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

}  // namespace

std::string HeadlessBrowser::run(const std::string& options, const std::string& address) {
    // Root cannot use the browser's sandbox; the profile is the test's own.
    std::vector<std::string> argv{BROWSER,           "--headless",      "--no-sandbox", "--disable-gpu",
                                  "--no-first-run",  "--user-data-dir=" + folder_ + "/profile",
                                  "--virtual-time-budget=" + std::to_string(VIRTUAL_TIME_MS)};
    for (const std::string& word : words(options)) argv.push_back(word);
    argv.push_back(address);
    const std::string output = folder_ + "/browser.out";
    // The output goes to a file that is read only after the process has ended, so the DOM is
    // complete. A later run uses the same file name.
    testing_util::ChildProcess browser(argv, {}, folder_, output);
    browser.closeInput();
    if (browser.wait(BROWSER_WAIT_MS) != 0) return "";
    return testing_util::readFile(output);
}

std::string HeadlessBrowser::unavailable() {
    if (access(BROWSER, X_OK) != 0) return std::string(BROWSER) + " is not installed";
    // An installed program may still fail to start, so a tiny page that needs no network is loaded
    // and its text looked for in the DOM.
    const std::string dom = run("--dump-dom", "data:text/html,<p>browser-check</p>");
    return dom.find("browser-check") != std::string::npos ? "" : std::string(BROWSER) + " does not run here";
}

std::string HeadlessBrowser::logOnAndDump(const std::string& consoleUrl, const std::string& user,
                                          const std::string& password, const std::string& screenshot) {
    // The console's own pages carry no script: the log-on is sent by this page.
    const std::string page = folder_ + "/logon.html";
    // The stream is a temporary that closes at the end of this statement, so the page is fully
    // written before the browser opens it.
    std::ofstream(page) << "<!DOCTYPE html><html><body><form method=\"post\" action=\"" << htmlAttribute(consoleUrl)
                        << "/login\"><input name=\"user\" value=\"" << htmlAttribute(user)
                        << "\"><input name=\"password\" value=\"" << htmlAttribute(password)
                        << "\"></form><script>document.forms[0].submit()</script></body></html>\n";
    const std::string dom = run("--dump-dom", "file://" + page);
    // Loads the form again and so logs on a second time; the picture shows that second log-on's
    // page, not the one whose DOM is returned.
    if (!screenshot.empty()) run("--window-size=1280,640 --screenshot=" + screenshot, "file://" + page);
    // The page holds the password in plain text and is needed by both runs, so it is removed only
    // here.
    std::remove(page.c_str());
    return dom;
}

std::string HeadlessBrowser::dump(const std::string& address, const std::string& screenshot) {
    // Opens the address directly, without the log-on form, and relies on the cookie in the
    // profile.
    const std::string dom = run("--dump-dom", address);
    if (!screenshot.empty()) run("--window-size=1280,640 --screenshot=" + screenshot, address);
    return dom;
}

}  // namespace console_test
