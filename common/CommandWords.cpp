/*
 * Splits a text into words in one pass over its characters, with each quote toggling whether a
 * blank separates.
 */
#include "CommandWords.h"

namespace vor {

std::vector<std::string> splitCommandWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone starts a word, so "" yields an empty one.
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace vor
