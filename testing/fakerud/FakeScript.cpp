#include "FakeScript.h"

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

// "<function> <result> <errno> [text=<text>]"
bool parseAnswer(const Tokens& words, std::string& function, Answer& answer) {
    if (words.size() < 4) return false;
    function = words[1];
    answer.result = std::atoi(words[2].c_str());
    answer.error = std::atoi(words[3].c_str());
    for (size_t i = 4; i < words.size(); ++i)
        if (keyValue(words[i], "text", answer.text)) answer.hasText = true;
    return true;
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
        const Tokens words = splitBlanks(text.substr(start, end - start));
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
        }
    }
    return script;
}

}  // namespace fakerud
