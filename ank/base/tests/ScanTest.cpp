// Configuration text scanning: logical lines, words, values and sections.
#include "ank/base/tests/InChild.h"
#include "testing/TempDir.h"
#include "ank/base/conf/confscan.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/support/rud_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_util::TempDir;

// Every logical line of a text through one reader, and the line count.
struct ReaderCase {
    const char* name;
    std::vector<std::string> (*readAll)(const std::string& text, bool comments, int* count);
};

// The reader takes a writable cursor, hence the copy. Each line is stored before the next call, so
// it does not matter if the reader reuses its buffer.
std::vector<std::string> viaString(const std::string& text, bool comments, int* count) {
    std::vector<std::string> lines;
    std::string copy = text;
    char* cursor = &copy[0];
    while (char* line = readConfLineStrC_(&cursor, count, comments)) lines.push_back(line);
    return lines;
}

// The const_cast holds because the stream is opened for reading only.
std::vector<std::string> viaStream(const std::string& text, bool comments, int* count) {
    std::vector<std::string> lines;
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    while (char* line = readConfLineC_(in, count, comments)) lines.push_back(line);
    std::fclose(in);
    return lines;
}

// This reader depends on the file descriptor, which a memory stream does not have, so the text
// goes through a real file. The flush puts the bytes there and the rewind goes back to the start.
std::vector<std::string> viaRawBuffer(const std::string& text, bool comments, int* count) {
    std::vector<std::string> lines;
    FILE* in = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), in);
    std::fflush(in);
    std::rewind(in);
    while (char* line = readConfLineFast_(in, count, comments)) lines.push_back(line);
    std::fclose(in);
    return lines;
}

// Buffered text must not be tied to the descriptor number alone. The first file is closed after
// one of its three lines; the next fopen takes the lowest free number, the same one again, and the
// reader has to notice that the file is new.
TEST(ConfLines, TheRawBufferNeverHandsAClosedFilesLeftoversToTheNextOnItsDescriptor) {
    TempDir dir;
    testing_util::writeFile(dir.file("first"), "first 1\nfirst 2\nfirst 3\n");
    testing_util::writeFile(dir.file("second"), "second 1\nsecond 2\n");
    int count = 0;
    FILE* first = std::fopen(dir.file("first").c_str(), "re");
    ASSERT_NE(first, nullptr);
    const int descriptor = fileno(first);
    ASSERT_STREQ(readConfLineFast_(first, &count, 1), "first 1");
    std::fclose(first);  // left with lines in the buffer
    FILE* second = std::fopen(dir.file("second").c_str(), "re");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(fileno(second), descriptor) << "the descriptor number is reused";
    std::vector<std::string> lines;
    while (char* line = readConfLineFast_(second, &count, 1)) lines.push_back(line);
    std::fclose(second);
    EXPECT_EQ(lines, (std::vector<std::string>{"second 1", "second 2"}));
}

TEST(ConfLines, EveryReaderFoldsLinesAlike) {
    // The count is of newlines consumed, not of lines: three pieces with one joined break give two
    // lines and a count of 2, as the last has no newline. A joined break becomes one blank. A
    // backslash is dropped before a blank but kept before q or #. Empty lines come back as "", yet
    // blanks after the last newline give no line. With comments off, # stays and a final backslash
    // does not join.
    const struct {
        const char* text;
        bool comments;
        std::vector<std::string> lines;
        int count;
    } cases[] = {
        {"KEY=\"a # b\" # comment\nnext", true, {"KEY=\"a # b\"", "next"}, 1},
        {"one\\\ntwo\nthree", true, {"one two", "three"}, 2},
        {"a\\\tb\\ c", true, {"a b c"}, 0},
        {"a\\qb \\#x # gone", true, {"a\\qb \\#x"}, 0},
        {"a # b\\\nc", false, {"a # b\\", "c"}, 1},
        {"\n\nx", true, {"", "", "x"}, 2},
        {"x\n   ", true, {"x"}, 1},
        {"a\tb\r\v\n# only a comment\n", true, {"a b", ""}, 2},
        {"ends with a backslash\\", true, {"ends with a backslash"}, 0},
        {"", true, {}, 0},
    };
    const ReaderCase readers[] = {{"string", viaString}, {"stream", viaStream}, {"raw buffer", viaRawBuffer}};
    for (const auto& reader : readers) {
        for (const auto& c : cases) {
            int count = 0;
            EXPECT_EQ(reader.readAll(c.text, c.comments, &count), c.lines) << reader.name << ": " << c.text;
            EXPECT_EQ(count, c.count) << reader.name << ": " << c.text;
        }
    }
}

// Four newlines are consumed up to the end of "value", hence the 4. The stream reads the same
// string afterwards, so the cursor reader must leave it unchanged.
TEST(ConfLines, NonBlankReadersSkipEmptyLines) {
    std::string text = "\n   \n# c\nvalue\n\n";
    char* cursor = &text[0];
    int count = 0;
    EXPECT_STREQ(readNonBlankLineStr_(&cursor, &count, 1), "value");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(readNonBlankLineStr_(&cursor, &count, 1), nullptr);
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_STREQ(readNonBlankLine_(in, &count, 1), "value");
    std::fclose(in);
}

// A joined break adds no blank here: "join" and "ed" become "joined". The buffer starts null and
// is allocated by the reader, with 1024 bytes at first and 3072 for the 3000 characters and their
// terminator. The count of 3 includes the newline inside the joined line.
TEST(ConfLines, LineIntoACallerBufferJoinsWithoutABlankAndGrows) {
    const std::string longWord(3000, 'w');
    const std::string text = "join\\\ned \\q \"# kept\" # gone\n" + longWord + "\n";
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    char* buffer = nullptr;
    int size = 0;
    int count = 0;
    EXPECT_STREQ(readLineInto_(in, &count, 1, &buffer, &size), "joined \\q \"# kept\"");
    EXPECT_EQ(size, 1024);
    EXPECT_EQ(readLineInto_(in, &count, 1, &buffer, &size), longWord);
    EXPECT_EQ(size, 3072);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(readLineInto_(in, &count, 1, &buffer, &size), nullptr);
    std::fclose(in);
    // The buffer belongs to the caller, who releases it with free().
    std::free(buffer);

    rud_errno = 0;
    EXPECT_EQ(readLineInto_(nullptr, &count, 1, &buffer, &size), nullptr);
    EXPECT_EQ(rud_errno, 1);
}

// A # starts a comment even inside quotes, so the first value loses its closing quote. The
// backslash in a\qb is dropped and the joined break becomes a blank, which gives "aqb c". Two
// blank lines before the first result make its count 3.
TEST(ConfLines, SectionLinesTakeCommentsAnywhereDropBackslashesAndSkipEmptyLines) {
    const std::string text = "\n  \nname \"x # y\"\na\\qb\\\nc\n\n# whole\nlast";
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    int count = 0;
    EXPECT_STREQ(readSectionLineC_(in, &count, 1), "name \"x");
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(readSectionLineC_(in, &count, 1), "aqb c");
    EXPECT_STREQ(readSectionLineC_(in, &count, 1), "last");
    EXPECT_EQ(readSectionLineC_(in, &count, 1), nullptr);
    std::fclose(in);
}

// A word holds at most 4095 characters, so 5000 come back as 4095 and then 905. Both functions run
// over the same string, so the first must leave it unchanged.
TEST(ConfWords, LongWordsAreCutAndTheRestStaysAtTheCursor) {
    std::string text = "  " + std::string(5000, 'x') + " next";
    for (auto next : {nextWord_, nextWordAt_}) {
        char* cursor = &text[0];
        EXPECT_EQ(std::strlen(next(&cursor)), 4095u);
        EXPECT_EQ(std::strlen(next(&cursor)), 905u);
        EXPECT_STREQ(next(&cursor), "next");
        EXPECT_EQ(next(&cursor), nullptr);
    }

    std::string list = " host1,host2[x] ";
    char* cursor = &list[0];
    // The list form leaves the cursor on the comma or bracket that ended the word, and the caller
    // steps over it.
    EXPECT_STREQ(nextListWord_(&cursor), "host1");
    EXPECT_EQ(*cursor, ',');
    ++cursor;
    EXPECT_STREQ(nextListWord_(&cursor), "host2");
    EXPECT_EQ(*cursor, '[');

    // Runs of delimiters give no empty tokens, and a blank inside a token is kept.
    std::string tokens = ";;a b;c;;";
    cursor = &tokens[0];
    EXPECT_STREQ(nextDelimToken_(&cursor, ";"), "a b");
    EXPECT_STREQ(nextDelimToken_(&cursor, ";"), "c");
    EXPECT_EQ(nextDelimToken_(&cursor, ";"), nullptr);

    char word[16];
    std::string into = " w1 ";
    cursor = &into[0];
    EXPECT_EQ(nextWordInto_(&cursor, word), word);
    EXPECT_STREQ(word, "w1");
    EXPECT_EQ(nextWordInto_(&cursor, word), nullptr);

    EXPECT_EQ(charInSet_(',', ",[]"), 1);
    EXPECT_EQ(charInSet_('x', ",[]"), 0);
}

// Without nesting the first closing bracket ends the value, so "(a (b c) d) e" gives "a (b c" and
// leaves "d)". With nesting the inner pair is matched and the value is "a (b c) d". A null result
// has two meanings, told apart by qserrno: 68 for a missing closing bracket, 0 for no value at
// all.
TEST(ConfValues, BracketedValuesInBothFamilies) {
    const struct {
        const char* text;
        bool nested;
        const char* value;  // null: none
        const char* rest;   // the next word after the value
        int error;
    } cases[] = {
        {"( a b ) c", false, "a b", "c", 0},
        {"(a b) c", false, "a b", "c", 0},
        {"(a)x y", false, "a", "y", 0},
        {"plain rest", false, "plain", "rest", 0},
        {"(a (b c) d) e", false, "a (b c", "d)", 0},
        {"(a (b c) d) e", true, "a (b c) d", "e", 0},
        {"( a ( b ) ) e", true, "a ( b )", "e", 0},
        {"( a b", false, nullptr, nullptr, 68},
        {"(", false, nullptr, nullptr, 68},
        {"   ", false, nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        char* cursor = &text[0];
        // No case expects 99, so the 0 after a good call must have been set by that call.
        qserrno = 99;
        char* value = c.nested ? nextNestedValue_(&cursor, '(', ')') : nextValueQ_(&cursor, '(', ')');
        EXPECT_EQ(qserrno, c.error) << c.text;
        if (!c.value) {
            EXPECT_EQ(value, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(value, nullptr) << c.text;
        EXPECT_STREQ(value, c.value) << c.text;
        EXPECT_STREQ(nextWord_(&cursor), c.rest) << c.text;
        if (c.nested) continue;
        // The orchestration family's form gives the same value.
        text = c.text;
        cursor = &text[0];
        EXPECT_STREQ(nextParenValue_(&cursor), c.value) << c.text;
    }
    std::string open = "( a b";
    char* cursor = &open[0];
    EXPECT_EQ(nextParenValue_(&cursor), nullptr);
}

// The result counts the characters up to and including the closing quote: that quote is at index
// 13, so 14. Text before the opening quote is skipped, and a doubled quote stands for one.
TEST(ConfValues, QuotedStrings) {
    char out[64];
    const char* text = "x \"say \"\"hi\"\"\" rest";
    EXPECT_EQ(getQuotedString_(text, out), 14);  // up to the closing quote
    EXPECT_STREQ(out, "say \"hi\"");
    EXPECT_EQ(getQuotedString_("no quotes", out), -1);
    EXPECT_EQ(getQuotedString_("\"not closed", out), -1);

    char written[64] = {};
    FILE* stream = fmemopen(written, sizeof(written), "w");
    EXPECT_EQ(putQuotedString_(stream, "say \"hi\""), 0);
    // Closing flushes the stream, so the array holds the whole text from here on.
    std::fclose(stream);
    EXPECT_STREQ(written, " \"say \"\"hi\"\"\"");
    // What one writes the other reads back.
    EXPECT_EQ(getQuotedString_(written, out), static_cast<int>(std::strlen(written)));
    EXPECT_STREQ(out, "say \"hi\"");
}

// A newline at the end is trimmed like a blank, while blanks inside the text stay.
TEST(ConfValues, TrimAndNewlines) {
    char text[] = " \t a b \n ";
    EXPECT_STREQ(trimBlanks_(text), "a b");
    char lines[] = "a\nb\n\nc";
    removeNewlines_(lines);
    EXPECT_STREQ(lines, "abc");
}

// One static table shared by its callers and ended by the null name. A position of -1 means that
// the header lacks the column.
SectionColumn* hostColumns() {
    static SectionColumn columns[] = {{"NAME", 0, -1, nullptr}, {"MODEL", 0, -1, nullptr},
                                      {"TYPE", 0, -1, nullptr}, {nullptr, 0, -1, nullptr}};
    return columns;
}

// Header words match column names in any case, and position is the place in the row: "type NAME"
// puts TYPE at 0 and NAME at 1. Brackets hold a value with a blank together, a dash stands for an
// empty value, and a row with too many or too few values fails.
TEST(ConfSections, HeaderRowsAndEnd) {
    const std::string text =
        "# hosts\n"
        "Begin Hosts\n"
        "type NAME\n"
        "(t 1) alpha\n"
        "- beta\n"
        "t2 gamma extra\n"
        "t3\n"
        "End Hosts\n";
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    int count = 0;
    EXPECT_STREQ(nextSection_(in, &count), "Hosts");
    SectionColumn* columns = hostColumns();
    char* header = readSectionLineC_(in, &count, 1);
    ASSERT_EQ(mapSectionHeader_(columns, header, 0), 1);
    EXPECT_EQ(columns[0].position, 1);
    EXPECT_EQ(columns[1].position, -1);
    EXPECT_EQ(columns[2].position, 0);

    const struct {
        int result;
        const char* name;
        const char* type;
    } rows[] = {{0, "alpha", "t 1"}, {0, "beta", ""}, {-1, nullptr, nullptr}, {-1, nullptr, nullptr}};
    for (const auto& row : rows) {
        char* line = readSectionLineC_(in, &count, 1);
        ASSERT_NE(line, nullptr);
        // Checked before the values are read, as an End line would otherwise be taken for a row.
        ASSERT_EQ(isSectionEnd_(line, "hosts.conf", &count, "Hosts"), 0);
        EXPECT_EQ(readSectionValues_(columns, &line), row.result) << count;
        for (const auto& [column, expected] : {std::pair{&columns[0], row.name}, {&columns[2], row.type}}) {
            if (expected)
                EXPECT_STREQ(column->value, expected);
            else
                EXPECT_EQ(column->value, nullptr) << "a failed row leaves every column empty";
        }
    }
    char* end = readSectionLineC_(in, &count, 1);
    EXPECT_EQ(isSectionEnd_(end, "hosts.conf", &count, "Hosts"), 1);
    EXPECT_EQ(nextSection_(in, &count), nullptr);
    std::fclose(in);
}

// With mandatory set, a header without MODEL fails. An unknown name, or one repeated in another
// case, is refused even without it, while an empty header passes. The table is shared, so the
// MODEL found by the first case must not count for the second.
TEST(ConfSections, HeaderFailures) {
    const struct {
        const char* header;
        int mandatory;
        int result;
    } cases[] = {{"NAME model TYPE", 1, 1}, {"NAME TYPE", 1, 0}, {"NAME TYPE", 0, 1},
                 {"NAME COLOUR", 0, 0},     {"NAME name", 0, 0}, {"", 0, 1}};
    for (const auto& c : cases) {
        std::string header = c.header;
        EXPECT_EQ(mapSectionHeader_(hostColumns(), &header[0], c.mandatory), c.result) << c.header;
    }
}

// A missing or wrong name is logged but still answers 1, so the caller leaves the section. Case
// does not matter, but the first word must be exactly "end": "ending Users" is an ordinary line.
TEST(ConfSections, EndLinesWithoutOrWithAnotherNameAreLoggedAndStillEnd) {
    TempDir dir;
    const struct {
        const char* line;
        int ends;
        const char* logged;  // null: nothing
    } cases[] = {
        {"end", 1, "ERROR [%d:%d] users.conf(7): section Users ended without section name, ignored\n"},
        {"END Hosts", 1, "ERROR [%d:%d] users.conf(7): section Users ended with wrong section name Hosts,ignored\n"},
        {"End users", 1, nullptr},
        {"ending Users", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const auto& c : cases) {
        std::string text;
        {
            // The capture lasts for this block only, so its text is taken before the block ends.
            ankbase_test::StderrToFile capture(dir.file("log"));
            std::string line = c.line;
            int count = 7;
            EXPECT_EQ(isSectionEnd_(&line[0], "users.conf", &count, "Users"), c.ends) << c.line;
            text = capture.text();
        }
        if (c.logged) {
            char expected[256];
            std::snprintf(expected, sizeof(expected), c.logged, static_cast<int>(getpid()), static_cast<int>(gettid()));
            EXPECT_NE(text.find(expected), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, "") << c.line;
        }
    }
}

}  // namespace
