/*
 * Gives the tests of the session commands a lum whose history is a folder of plain files, the
 * request bodies to send it and the means to read what came out. SetUp adds user u1 and prepares
 * the folder, startDirector passes its path on, and a test may then replace the records between
 * requests. What was asked shows up in two places: historyQueries reads the queries file, while
 * argsOf and received parse the output lines of the session manager process.
 */
#include "servers/lum/tests/admin/SessionAdminStack.h"

#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/TempDir.h"

#include <sstream>
#include <sys/stat.h>

namespace lum_test {

void SessionAdminStack::SetUp() {
    AdminCommandStack::SetUp();
    passwords["u1"] = "u1-pw";
    ASSERT_TRUE(addUser(home, "u1", passwords["u1"], {"3=/X"}));
    // The user added above and this script give u1 the same grant, written 3=/X there and 3:/X
    // here, so the two have to change together.
    rud.script("roles u1 3:/X");
    mkdir(historyFolder.c_str(), 0700);
    // An empty records file lets a test start without finished sessions; the task records file is
    // not written here.
    setHistory({});
}

std::string SessionAdminStack::program() const { return LUM_FILE_HISTORY_PROGRAM; }

void SessionAdminStack::startDirector() {
    AdminCommandStack::startDirector({{"LUM_TEST_HISTORY", historyFolder}});
}

// Writes one record per line, so a record must not contain a line feed. Each call replaces the
// earlier records.
void SessionAdminStack::setHistory(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& record : records) text += record + "\n";
    testing_util::writeFile(historyFolder + "/records", text);
}

void SessionAdminStack::setTaskHistory(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& record : records) text += record + "\n";
    testing_util::writeFile(historyFolder + "/task_records", text);
}

std::vector<std::string> SessionAdminStack::historyQueries() const {
    std::vector<std::string> queries;
    std::istringstream in(readFile(historyFolder + "/queries"));
    for (std::string line; std::getline(in, line);) queries.push_back(line);
    return queries;
}

// The index counts from 0 over the lines for this method, so received() taken before a request is
// the index of the line that request causes: with 2 lines there already, index 2 is the new one.
std::map<std::string, std::string> SessionAdminStack::argsOf(testing_util::TestOrkProcess& ork,
                                                             const std::string& method, size_t index) {
    std::map<std::string, std::string> fields;
    std::vector<std::string> lines;
    eventually([&] {
        lines = ork.linesStarting({"args " + method + " "});
        return lines.size() > index;
    });
    // If the line never came, the empty map makes the caller's comparison fail instead of the
    // index running past the end.
    if (lines.size() <= index) return fields;
    std::istringstream in(lines[index]);
    std::string field;
    // Drops the part before the first tab, which is the line's prefix and not a field.
    std::getline(in, field, '\t');
    while (std::getline(in, field, '\t')) {
        // Splits at the first equals sign only, because a value may hold more of them, as a query
        // with appName="a1" does.
        const size_t equals = field.find('=');
        if (equals != std::string::npos) fields[field.substr(0, equals)] = field.substr(equals + 1);
    }
    return fields;
}

// Counts at once, without the wait in argsOf. The space after the method keeps out longer names
// with the same beginning.
size_t SessionAdminStack::received(testing_util::TestOrkProcess& ork, const std::string& method) {
    return ork.linesStarting({"args " + method + " "}).size();
}

std::string SessionAdminStack::viewAppBody(const std::string& name, const std::string& consumer,
                                           const std::string& filter, bool detail) {
    std::string body = "<kelo:lumViewApp>";
    if (!name.empty()) body += "<appName>" + testing_util::xmlEscaped(name) + "</appName>";
    if (!consumer.empty()) body += "<consumerId>" + testing_util::xmlEscaped(consumer) + "</consumerId>";
    if (!filter.empty()) body += "<filter>" + testing_util::xmlEscaped(filter) + "</filter>";
    return body + "<detail>" + (detail ? "true" : "false") + "</detail></kelo:lumViewApp>";
}

std::string SessionAdminStack::viewSessionBody(const std::string& name, unsigned sessionId,
                                               const std::string& filter, int maxCap) {
    // A session id or maximum of 0 is sent as 0 and an empty name as an empty element; only an
    // empty filter is left out.
    std::string body = "<kelo:lumViewSession><appName>" + testing_util::xmlEscaped(name) + "</appName><sessionId>" +
                       std::to_string(sessionId) + "</sessionId>";
    if (!filter.empty()) body += "<filter>" + testing_util::xmlEscaped(filter) + "</filter>";
    return body + "<maxCap>" + std::to_string(maxCap) + "</maxCap></kelo:lumViewSession>";
}

std::string SessionAdminStack::viewTaskBody(const std::string& name, unsigned sessionId, unsigned taskId,
                                            const std::string& filter, int maxCap) {
    std::string body = "<kelo:lumViewTask><appName>" + testing_util::xmlEscaped(name) + "</appName><sessionId>" +
                       std::to_string(sessionId) + "</sessionId><taskId>" + std::to_string(taskId) + "</taskId>";
    if (!filter.empty()) body += "<filter>" + testing_util::xmlEscaped(filter) + "</filter>";
    return body + "<maxCap>" + std::to_string(maxCap) + "</maxCap></kelo:lumViewTask>";
}

std::string SessionAdminStack::terminateTaskBody(const std::string& name, unsigned sessionId,
                                                 const std::vector<unsigned>& taskIds, const std::string& comment,
                                                 const std::string& filter) {
    std::string body = "<kelo:lumTerminateTask><appName>" + testing_util::xmlEscaped(name) + "</appName><sessionId>" +
                       std::to_string(sessionId) + "</sessionId><taskIdList>";
    for (unsigned id : taskIds) body += "<item><taskId>" + std::to_string(id) + "</taskId></item>";
    body += "</taskIdList><comment>" + testing_util::xmlEscaped(comment) + "</comment>";
    if (!filter.empty()) body += "<filter>" + testing_util::xmlEscaped(filter) + "</filter>";
    return body + "</kelo:lumTerminateTask>";
}

std::string SessionAdminStack::controlBody(const std::string& operation, const std::string& name,
                                           unsigned sessionId, const std::string& text, const std::string& filter) {
    const std::string element = "kelo:lum" + operation + "Session";
    std::string body = "<" + element + "><appName>" + testing_util::xmlEscaped(name) + "</appName><sessionId>" +
                       std::to_string(sessionId) + "</sessionId>";
    const std::string filterElement = filter.empty() ? "" : "<filter>" + testing_util::xmlEscaped(filter) + "</filter>";
    // The filter's place depends on the operation: before modStr for Mod, after the comment for
    // the others.
    if (operation == "Mod")
        body += filterElement + "<modStr>" + testing_util::xmlEscaped(text) + "</modStr>";
    else
        body += "<comment>" + testing_util::xmlEscaped(text) + "</comment>" + filterElement;
    return body + "</" + element + ">";
}

std::string faultOf(const std::string& answer) { return elementText(answer, "faultstring"); }

std::vector<std::string> elementTexts(const std::string& answer, const std::string& tag) {
    std::vector<std::string> texts;
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    for (size_t at = answer.find(open); at != std::string::npos; at = answer.find(open, at + 1)) {
        const size_t end = answer.find(close, at);
        // No closing tag from here on means none for a later opening tag either, so the search can
        // end.
        if (end == std::string::npos) break;
        texts.push_back(answer.substr(at + open.size(), end - at - open.size()));
    }
    return texts;
}

std::string decodeBase64(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const size_t digit = digits.find(c);
        // Padding and line breaks are outside the alphabet and are skipped.
        if (digit == std::string::npos) continue;
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        // A byte is taken as soon as 8 bits are there, and leftover bits are dropped. For TQ== the
        // digits 19 and 16 give the 12-bit value 1232; shifted right by 4 it is 77, the letter M,
        // and the last 4 bits go unused.
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((value >> bits) & 0xff);
        }
    }
    return bytes;
}

}  // namespace lum_test
