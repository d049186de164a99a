#ifndef ANK_BASE_CONFSCAN_H
#define ANK_BASE_CONFSCAN_H

// Configuration text scanning (least form: the logical-line reader and the
// word extractor; the other scanners come with the full form).

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// The next logical line of the stream, or null at its end: with comments on,
// "#" outside double quotes ends the line and backslash-newline continues it;
// white space becomes blanks; trailing blanks are removed. The text lives in
// a buffer that the next call replaces.
char* readConfLine_(FILE* stream, int withComments);

// The next white-space-delimited word at *cursor (at most 4095 characters, a
// longer word is cut there), advancing the cursor; null when only white
// space is left. One static buffer.
char* nextWord_(char** cursor);

#ifdef __cplusplus
}
#endif

#endif
