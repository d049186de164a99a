#ifndef PLATFORM_CONSOLE_TESTS_CONSOLEBROWSER_H
#define PLATFORM_CONSOLE_TESTS_CONSOLEBROWSER_H

#include <string>

namespace console_test {

// Debian's headless Chromium, run once per call with a fresh profile in
// `folder` (which the caller removes).
class HeadlessBrowser {
public:
    explicit HeadlessBrowser(const std::string& folder) : folder_(folder) {}

    // Empty when the browser runs here, else why not (no program, or it
    // cannot start: the browser cases are skipped with the reason).
    std::string unavailable();
    // Logs on at the console (its log-on form filled and sent by a page of
    // the test's own) and returns the DOM of the page the log-on leads to;
    // with a screenshot path, the same page is also written there as PNG.
    std::string logOnAndDump(const std::string& consoleUrl, const std::string& user, const std::string& password,
                             const std::string& screenshot = "");

    // The DOM of a console page, opened after logOnAndDump with the same
    // profile (and so the session cookie the log-on left in it); with a
    // screenshot path, also written there as PNG.
    std::string dump(const std::string& address, const std::string& screenshot = "");

private:
    // Runs the browser on the address with the extra options; its standard
    // output, or "" when it failed.
    std::string run(const std::string& options, const std::string& address);
    std::string folder_;
};

}  // namespace console_test

#endif
