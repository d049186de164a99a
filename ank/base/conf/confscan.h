#ifndef ANK_BASE_CONFSCAN_H
#define ANK_BASE_CONFSCAN_H

// Configuration text scanning: logical-line readers over streams and texts,
// word and value extractors over a cursor (a pointer into a text that each
// extractor moves past what it returns), and the "begin"/"end" section
// parser. Two families: the base library's (errors in qserrno: 68 no closing
// character, 23 no memory) and the orchestration client's (errors in
// rud_errno: 1 bad arguments, 2 no memory; warnings through rud_logMessage).
// Most extractors return a static buffer the next call overwrites; each
// line reader owns one heap buffer that its next call replaces. Nothing here
// locks: scanning belongs to configuration reading.
//
// A logical line: "#" outside double quotes ends it (with comments on), a
// backslash-newline continues it with one blank, every white-space character
// is stored as a blank and trailing blanks go; null at the end of the input
// when nothing is left, the empty text for an empty line before it.

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Base library family ----------------------------------------------------

// The next white-space-delimited word (at most 4095 characters: the rest of
// a longer word stays at the cursor), or null when only white space is left.
char* nextWord_(char** cursor);
// Like nextWord_ but also stops before ",", "[" and "]" (not consumed); at
// most 2047 characters.
char* nextListWord_(char** cursor);
// Skips delimiter characters and returns the text up to the next one (at
// most 2047 characters). The communication library's nextToken_ (cursor
// only, blanks) keeps that name; this is the delimiter form.
char* nextDelimToken_(char** cursor, const char* delimiters);
int charInSet_(int c, const char* set);
// The next word, or when it begins with open the text up to the first close
// (words joined by one blank, text after close within its word dropped).
// qserrno is reset to 0 first; null with 68 when close never comes, 23 when
// memory runs out.
char* nextValueQ_(char** cursor, int open, int close);
// The same, with inner open/close pairs kept inside the value.
char* nextNestedValue_(char** cursor, int open, int close);
// Copies the first double-quoted string of text into out ("" inside stands
// for one quote); the characters consumed including the closing quote, or
// -1 when the opening or closing quote is missing. out must hold text.
int getQuotedString_(const char* text, char* out);
// Writes a blank and text in double quotes, inner quotes doubled. 0 or -1.
int putQuotedString_(FILE* stream, const char* text);

char* readConfLineC_(FILE* stream, int* lineCount, int withComments);
char* readConfLine_(FILE* stream, int withComments);
char* readConfLineStrC_(char** cursor, int* lineCount, int withComments);
// Reads through one 32 KB buffer of raw reads of the stream's descriptor,
// one for the whole process: only one stream may be read this way at a time,
// and not mixed with stdio reads of the same stream.
char* readConfLineFast_(FILE* stream, int* lineCount, int withComments);
// The next logical line holding more than blanks.
char* readNonBlankLine_(FILE* stream, int* lineCount, int withComments);
char* readNonBlankLineStr_(char** cursor, int* lineCount, int withComments);
void removeNewlines_(char* text);
// The character sources of the readers: the next character of a text (-1 at
// its end) and of the process's one raw-read buffer (-1 at the end).
int strGetc_(char** cursor);
int bufGetc_(FILE* stream);

// ---- Orchestration client family --------------------------------------------

// The next word in a 4096-byte static buffer (longer words cut at 4095, the
// rest stays at the cursor); nextWordInto_ copies into the caller's buffer,
// which must hold the word.
char* nextWordAt_(char** cursor);
char* nextWordInto_(char** cursor, char* buffer);
// A logical line where "#" starts a comment anywhere (quotes are not
// tracked), a backslash is dropped and the next character stored (a newline
// as a blank) and empty lines are skipped.
char* readSectionLineC_(FILE* stream, int* lineCount, int withComments);
char* readSectionLine_(FILE* stream, int withComments);
// A logical line into the caller's buffer, grown by 1024 as needed; a
// backslash-newline joins without a blank, a backslash before another
// character is kept with it. Null at the end; rud_errno 1 for missing
// arguments, 2 when memory runs out.
char* readLineInto_(FILE* stream, int* lineCount, int withComments, char** buffer, int* size);
// Grows *buffer by step bytes. 0, or -1 (the buffer is unchanged).
int growBuffer_(char** buffer, int* size, int step);
// As nextValueQ_ (without nesting), null when close never comes.
char* nextDelimValue_(char** cursor, int open, int close);
char* nextParenValue_(char** cursor);
// Removes leading and trailing white space in place; returns text.
char* trimBlanks_(char* text);

// One column a section may have; an array of them ends with a null key.
typedef struct SectionColumn {
    const char* key;
    int reserved;
    int position;  // word index in the header, -1 when absent
    char* value;   // owned copy of this row's value
} SectionColumn;

// The text after "begin" (any case) of the next line that starts with it,
// or null at the end.
char* nextSection_(FILE* stream, int* lineCount);
// Gives each header word (a column key in any case) its index. 0 when a word
// names no column or a column twice, or, with mandatory, a column is not
// named; else 1.
int mapSectionHeader_(SectionColumn* columns, char* headerLine, int mandatory);
// 1 when the line's first word is "end" (any case); a missing or other
// section name is logged at level 3 and still ends the section.
int isSectionEnd_(char* line, const char* fileName, int* lineCount, const char* sectionName);
// Fills the named columns from one row ("-" is empty). 0, or -1 when the row
// has another number of values than named columns (every value is then
// freed).
int readSectionValues_(SectionColumn* columns, char** cursor);

#ifdef __cplusplus
}
#endif

#endif
