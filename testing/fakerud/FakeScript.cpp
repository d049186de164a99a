#include "testing/fakerud/FakeScript.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fakerud {

Tokens splitBlanks(const std::string& line) {
    Tokens words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

bool keyValue(const std::string& word, const std::string& key, std::string& value) {
    if (word.compare(0, key.size() + 1, key + "=") != 0) return false;
    value = word.substr(key.size() + 1);
    return true;
}

namespace {

// "<function> <result> <errno> [text=<text>] [name=<name>] [hold=<file>]"
bool parseAnswer(const Tokens& words, std::string& function, Answer& answer) {
    if (words.size() < 4) return false;
    function = words[1];
    answer.result = std::atoi(words[2].c_str());
    answer.error = std::atoi(words[3].c_str());
    for (size_t i = 4; i < words.size(); ++i)
        if (keyValue(words[i], "text", answer.text))
            answer.hasText = true;
        else if (keyValue(words[i], "name", answer.name))
            answer.hasName = true;
        else
            keyValue(words[i], "hold", answer.hold);
    return true;
}

// "roles <user> [<level>:<consumer>]...": the consumer may be empty.
void parseRoles(const Tokens& words, Script& script) {
    std::vector<std::pair<int32_t, std::string>>& roles = script.roles[words[1]];
    roles.clear();
    for (size_t i = 2; i < words.size(); ++i) {
        const size_t colon = words[i].find(':');
        if (colon == std::string::npos) continue;
        roles.emplace_back(std::atoi(words[i].substr(0, colon).c_str()), words[i].substr(colon + 1));
    }
}

// "hostgroup <group> <hosts>": the host list is the rest of the line, blanks kept.
void parseHostGroup(const std::string& line, const Tokens& words, Script& script) {
    const size_t name = line.find(words[1], line.find(words[0]) + words[0].size());
    const size_t list = name + words[1].size() + 1;
    script.hostGroups[words[1]] = list < line.size() ? line.substr(list) : "";
}

}  // namespace

Script readScript(const std::string& path) {
    Script script;
    if (path.empty()) return script;
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    // A line still being written has no line end yet: it is read next time.
    size_t start = 0;
    for (size_t index = 0;; ++index) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        const std::string line = text.substr(start, end - start);
        const Tokens words = splitBlanks(line);
        start = end + 1;
        if (words.empty() || words[0][0] == '#') continue;
        std::string function;
        Answer answer;
        if (words[0] == "answer" && parseAnswer(words, function, answer)) {
            script.answers[function].push_back(answer);
        } else if (words[0] == "default" && parseAnswer(words, function, answer)) {
            script.defaults[function] = answer;
        } else if (words[0] == "reply" && words.size() > 2) {
            script.replies.emplace_back(words.begin() + 1, words.end());
        } else if (words[0] == "fire" && words.size() > 2) {
            script.fires.emplace_back(index, Tokens(words.begin() + 1, words.end()));
        } else if (words[0] == "roles" && words.size() > 1) {
            parseRoles(words, script);
        } else if (words[0] == "hostgroup" && words.size() > 1) {
            parseHostGroup(line, words, script);
        }
    }
    return script;
}

}  // namespace fakerud
