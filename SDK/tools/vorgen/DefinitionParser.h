#ifndef VORGEN_DEFINITIONPARSER_H
#define VORGEN_DEFINITIONPARSER_H

#include "SDK/tools/vorgen/IDefinition.h"

#include <memory>
#include <vector>

namespace vorgen {

// Reads a definition file into definitions, owned by the parser and handed
// out one at a time in document order. Nothing is validated: missing
// attributes take their defaults, unknown elements are ignored, and a file
// that cannot be read or parsed gives no definitions. A definition of an
// unknown type becomes an entry without definition, at which the walk ends.
class DefinitionParser {
public:
    explicit DefinitionParser(const ACE_CString& path);
    virtual ~DefinitionParser();
    DefinitionParser(const DefinitionParser&) = delete;
    DefinitionParser& operator=(const DefinitionParser&) = delete;

    // Reads the file and appends one entry per definition element.
    void parse();
    // The definition at the cursor, moving on; null at the end or at an entry
    // without definition (the cursor then stays, so the walk stays ended).
    IDefinition* next();
    void reset() { cursor_ = 0; }

private:
    ACE_CString path_;
    std::vector<std::unique_ptr<IDefinition>> definitions_;
    size_t cursor_ = 0;
};

}  // namespace vorgen

#endif
