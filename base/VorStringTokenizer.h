#ifndef COMMON_VORSTRINGTOKENIZER_H
#define COMMON_VORSTRINGTOKENIZER_H

#include <string>

// Walks a text token by token. A token is a run of characters up to the next
// delimiter, or the text between two double quotes (delimiters inside kept).
// Callers loop until they get an empty token: the end of the text, trailing
// delimiters, an empty quoted token and an unclosed quote all end the loop.
class VorStringTokenizer {
public:
    explicit VorStringTokenizer(const std::string& text, const std::string& delimiters = " \t\n");

    // Moves past the delimiters at the position and returns them; when only
    // delimiters remain the position stays and the result is empty.
    std::string skipDelimiters();
    std::string skipDelimiters(const std::string& delimiters);
    std::string nextToken();
    std::string nextToken(const std::string& delimiters);
    // Skips delimiters, then returns the rest of the text without consuming it.
    std::string remainder();

private:
    std::string text_;
    std::string delimiters_;
    std::string::size_type position_;
};

#endif
