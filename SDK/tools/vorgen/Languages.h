#ifndef VORGEN_LANGUAGES_H
#define VORGEN_LANGUAGES_H

#include <ace/SString.h>

namespace vorgen {

// Target language codes, as stored per target and passed to every type and
// code-writer operation.
enum Language {
    LANGUAGE_UNKNOWN = 0,
    LANGUAGE_CPP = 1,
    LANGUAGE_CSHARP = 2,
    LANGUAGE_VBNET = 3,
    LANGUAGE_JAVA = 4,
    LANGUAGE_COM = 5
};

// The code of a target name of the definition file, compared after
// lowercasing: "cpp"; "c#", "c#.net"; "vb.net"; "java"; "vbcom". Any other
// text is LANGUAGE_UNKNOWN.
int languageFromText(const ACE_CString& text);

}  // namespace vorgen

#endif
