#include "common/text/CommandWords.h"

namespace vor {

std::vector<std::string> splitCommandWords(const std::string& text, const std::string& quotes) {
    std::vector<std::string> words;
    std::string word;
    char openQuote = 0;
    bool inWord = false;
    for (char c : text) {
        if (openQuote ? c == openQuote : quotes.find(c) != std::string::npos) {
            openQuote = openQuote ? 0 : c;
            inWord = true;
        } else if (c == ' ' && !openQuote) {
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
