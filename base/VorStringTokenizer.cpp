#include "base/VorStringTokenizer.h"

VorStringTokenizer::VorStringTokenizer(const std::string& text, const std::string& delimiters)
    : text_(text), delimiters_(delimiters), position_(0) {}

std::string VorStringTokenizer::skipDelimiters() { return skipDelimiters(delimiters_); }

std::string VorStringTokenizer::skipDelimiters(const std::string& delimiters) {
    if (position_ >= text_.size()) return std::string();
    std::string::size_type next = text_.find_first_not_of(delimiters, position_);
    // Trailing delimiters are left in place: the next token then starts on a
    // delimiter and comes out empty, which is what ends the callers' loops.
    if (next == std::string::npos) return std::string();
    std::string skipped = text_.substr(position_, next - position_);
    position_ = next;
    return skipped;
}

std::string VorStringTokenizer::nextToken() { return nextToken(delimiters_); }

std::string VorStringTokenizer::nextToken(const std::string& delimiters) {
    skipDelimiters(delimiters);
    if (position_ >= text_.size()) return std::string();
    if (text_[position_] == '"') {
        std::string::size_type closing = text_.find('"', position_ + 1);
        if (closing == std::string::npos) {
            position_ = text_.size();
            return std::string();
        }
        std::string token = text_.substr(position_ + 1, closing - position_ - 1);
        position_ = closing + 1;
        return token;
    }
    std::string::size_type end = text_.find_first_of(delimiters, position_);
    if (end == std::string::npos) end = text_.size();
    std::string token = text_.substr(position_, end - position_);
    position_ = end;
    return token;
}

std::string VorStringTokenizer::remainder() {
    skipDelimiters();
    return position_ < text_.size() ? text_.substr(position_) : std::string();
}
