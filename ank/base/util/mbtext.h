#ifndef ANK_BASE_MBTEXT_H
#define ANK_BASE_MBTEXT_H

// Double-byte aware text functions. In double-byte mode (off by default) a
// lead byte (0x81-0x9F, 0xE0-0xF5) followed by a trail byte (0x40-0x7E,
// 0x80-0xFC) is one character, and the searches never take its trail byte
// for an ASCII delimiter. Static buffers and the switch are process-wide.

#ifdef __cplusplus
extern "C" {
#endif

void setDbcsMode_(int on);
int isDbcsLead_(int byte);
int isDbcsTrail_(int byte);
// 1 when the mode is on and text starts with a lead byte and a trail byte.
int isDbcsChar_(const char* text);

// The first byte equal to c (c = 0: the terminator), or null.
char* mbStrChr_(const char* text, int c);
// The last byte equal to c (never the terminator), or null.
char* mbStrRChr_(const char* text, int c);

// Rewrites each backslash-u and four hexadecimal digits as UTF-8 in place
// (0 as the two bytes C0 80, so it never ends the text); other text stays.
void decodeUnicodeEscapes_(char* text);
// When QRT_CONVERT_8BIT_INPUT is exactly "y" or "Y": each backslash-x and
// three octal digits from 200 to 377 become that byte, in place.
void convert8BitArgs_(int count, char** arguments);
// The arguments joined by single blanks, at most 127 characters; one static
// buffer.
char* joinArgs_(int count, char** arguments);
// printf into one static buffer, cut at 1027 characters.
char* formatString_(const char* format, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif

#endif
