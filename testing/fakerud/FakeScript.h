#ifndef TESTING_FAKERUD_FAKESCRIPT_H
#define TESTING_FAKERUD_FAKESCRIPT_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The script of the fake orchestration library (README.md): the file named
// by FAKE_RUD_SCRIPT, read again at every call, whole lines only.
namespace fakerud {

typedef std::vector<std::string> Tokens;

// What one call answers: its result, the error number it sets and, for the
// calls that hand a text out, that text (and for rud_locate the record's name).
struct Answer {
    int result = 0;
    int32_t error = 0;
    bool hasText = false;
    std::string text;
    bool hasName = false;
    std::string name;
    // A file the call waits for once traced, before it returns (none when empty).
    std::string hold;
};

struct Script {
    std::map<std::string, std::vector<Answer>> answers;  // "answer" lines per function, in file order
    std::map<std::string, Answer> defaults;              // the last "default" line per function
    std::vector<Tokens> replies;                         // "reply" lines without their first word
    std::vector<std::pair<size_t, Tokens>> fires;        // "fire" lines: line index, the words after "fire"
    std::map<std::string, std::vector<std::pair<int32_t, std::string>>> roles;  // the last "roles" line per user
    std::map<std::string, std::string> hostGroups;       // the last "hostgroup" line per group: its host list text
};

// The script the environment names; empty when none is named or readable.
Script readScript(const std::string& path);
Tokens splitBlanks(const std::string& line);
// The value of a "key=value" word, or false when the word is not of that key.
bool keyValue(const std::string& word, const std::string& key, std::string& value);

}  // namespace fakerud

#endif
