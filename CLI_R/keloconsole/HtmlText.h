#ifndef PLATFORM_CONSOLE_HTMLTEXT_H
#define PLATFORM_CONSOLE_HTMLTEXT_H

#include <string>

namespace console {

// The text with & < > " ' written as character references, so that a text
// from the stack shows as itself in element content and in quoted attributes.
std::string escapeHtml(const std::string& text);

// The text with every byte outside [A-Za-z0-9-._~] percent-encoded, for a
// value inside a link's query.
std::string escapeQueryValue(const std::string& text);

}  // namespace console

#endif
