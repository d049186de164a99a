/*
 * Exercises VorXmlUtil and its helpers with gtest: conversions, look-ups in a tree, extraction
 * from text and files, variable expansion, error texts, validation, copying, and the bounds on
 * nesting, entities and content. Look-up tests walk a tree kept by Document or pass raw text, and
 * expect a plain false on failure. Whole-document tests share a fixture that supplies a folder and
 * a schema; they expect XML_FAILED and read the detail from the thread's last error. Xerces is
 * initialised by a global test environment, before any test body runs.
 */
#include "common/xml/VorDOMErrorReporter.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using testing_util::TempDir;
using testing_util::readFile;
using testing_util::writeFile;
using xercesc::DOMNode;

// The literal is too large for a positive int32_t, so the cast gives the negative number that
// return codes and LastError::code are compared with.
const int32_t XML_FAILED = static_cast<int32_t>(0xcd00ea61);

class XercesEnvironment : public ::testing::Environment {
public:
    // This runs inside RUN_ALL_TESTS and before the first test, so test bodies may create Xerces
    // objects, but static initialisers in this program may not rely on it.
    void SetUp() override { VorXmlUtil::initialize(); }
};
// Registration happens during static initialisation, ahead of RUN_ALL_TESTS. gtest takes ownership
// of the environment, so it must not be deleted here.
const ::testing::Environment* const xerces = ::testing::AddGlobalTestEnvironment(new XercesEnvironment);

// Passing the length keeps bytes after an embedded NUL, and a std::string lets gtest compare and
// print the text.
std::string str(const ACE_CString& text) { return std::string(text.c_str(), text.length()); }

// The thread's last error: its code and first argument.
struct LastError {
    int32_t code = 0;
    std::string argument;
};
LastError takeLastError() {
    // The returned error object belongs to the caller, hence the unique_ptr. With no error pending
    // the result is code 0 and an empty argument, so a test that expects an error fails on a
    // comparison instead of on a null pointer.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    LastError last;
    if (error) {
        last.code = error->getCode();
        if (!error->getArguments().empty()) last.argument = str(error->getArguments()[0]);
    }
    return last;
}

// A parsed document kept alive with its parser.
class Document {
public:
    // The memory source points into xml_ without copying it, so the text is stored as a member
    // before it is parsed. The source itself is a temporary that ends with the parse statement;
    // the tree stays with parser_, and document_ is only a borrowed pointer to it.
    explicit Document(const std::string& xml) : xml_(xml.c_str()) {
        document_ = VorXmlUtil::parse(parser_, *vor::memorySource(xml_));
    }
    // The result is null when the parse gave no document, as happens for text past a bound.
    DOMNode* root() const { return document_; }
    DOMNode* element(const char* tag) const { return VorXmlUtil::findElement(document_, tag); }

private:
    ACE_CString xml_;
    vor::SafeDomParser parser_;
    xercesc::DOMDocument* document_;
};

// ---- conversions and escaping ----

TEST(XmlEscapeTest, ReplacesTheFiveSpecialCharacters) {
    // The first case also fixes the order of replacement: if & were replaced after <, the text
    // would first become a&lt;b and then a&amp;lt;b.
    const std::pair<const char*, const char*> cases[] = {
        {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
        {"\"q\">", "&quot;q&quot;&gt;"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        ACE_CString text(c.first);
        EXPECT_EQ(0, VorXmlUtil::escape(text));
        EXPECT_EQ(c.second, str(text));
    }
}

TEST(XmlConversionTest, UInt64IsMadeFromTheTwoHalves) {
    // This value needs both 32-bit halves: 12345678901 = 2 * 4294967296 + 3755744309. The next
    // one, 2^64 - 1, has all bits set in both halves, and 7 leaves the upper half zero.
    EXPECT_EQ(12345678901ull, VorXmlUtil::toUInt64("12345678901"));
    EXPECT_EQ(18446744073709551615ull, VorXmlUtil::toUInt64("18446744073709551615"));
    EXPECT_EQ(7ull, VorXmlUtil::toUInt64("7"));
    EXPECT_EQ(0ull, VorXmlUtil::toUInt64(""));
    EXPECT_FLOAT_EQ(2.5f, VorXmlUtil::toFloat("2.5"));
}

TEST(XmlConversionTest, TextsAreUtf8WhateverTheLocale) {
    // Byte escapes make the expected UTF-8 independent of the encoding the compiler assumes for
    // the source. The check covers both an attribute value and a text node.
    Document doc("<r n=\"gr\xc3\xbc\xc3\x9f\">\xe2\x82\xac</r>");
    EXPECT_EQ("gr\xc3\xbc\xc3\x9f", str(VorXmlUtil::getAttributeValue(doc.element("r"), "n")));
    EXPECT_EQ("\xe2\x82\xac", str(VorXmlUtil::getNodeValue(doc.element("r")->getFirstChild())));
    EXPECT_EQ("", str(VorXmlUtil::transcode(nullptr)));
    EXPECT_EQ("", str(VorXmlUtil::transcodeOrEmpty(u"")));
}

// ---- attribute access ----

TEST(XmlAttributeTest, TypedGettersChangeTheValueOnlyWhenPresentAndNotEmpty) {
    // The values sit at the edges of their types: 4294967295 is the largest uint32_t and does not
    // fit a signed 32-bit integer, and 12345678901 does not fit 32 bits at all. A getter that
    // parsed through a narrower type would fail here.
    Document doc("<e u=\"4294967295\" big=\"12345678901\" neg=\"-5\" f=\"2.5\" empty=\"\" t=\"true\" "
                 "no=\"false\" upper=\"TRUE\"/>");
    DOMNode* e = doc.element("e");
    uint32_t u = 1;
    VorXmlUtil::getIntAttribute(e, "u", u);
    EXPECT_EQ(4294967295u, u);
    // The 9 is a marker: it differs from 0 and from the value just read, so it shows that neither
    // the empty nor the absent attribute wrote to u.
    u = 9;
    VorXmlUtil::getIntAttribute(e, "empty", u);
    VorXmlUtil::getIntAttribute(e, "absent", u);
    EXPECT_EQ(9u, u);
    uint64_t big = 0;
    VorXmlUtil::getInt64Attribute(e, "big", big);
    EXPECT_EQ(12345678901ull, big);
    int32_t neg = 0;
    VorXmlUtil::getLongAttribute(e, "neg", neg);
    EXPECT_EQ(-5, neg);
    float f = 0;
    VorXmlUtil::getFloatAttribute(e, "f", f);
    EXPECT_FLOAT_EQ(2.5f, f);

    bool flag = false;
    VorXmlUtil::getBoolAttribute(e, "t", flag);
    EXPECT_TRUE(flag);
    // The unrecognised text is tried once with flag true and once, below, with flag false. Only
    // both together show that it leaves the value alone; a getter that read it as true would pass
    // the first check and fail the second.
    VorXmlUtil::getBoolAttribute(e, "upper", flag);
    EXPECT_TRUE(flag);
    VorXmlUtil::getBoolAttribute(e, "no", flag);
    EXPECT_FALSE(flag);
    VorXmlUtil::getBoolAttribute(e, "upper", flag);
    EXPECT_FALSE(flag) << "TRUE is not a boolean text";
}

TEST(XmlAttributeTest, TextGettersTellAbsenceApart) {
    Document doc("<e a=\"x\" empty=\"\"><c/></e>");
    DOMNode* e = doc.element("e");
    // The starting text shows whether a getter wrote to its output: after three failed look-ups it
    // must still be there.
    ACE_CString out("kept");
    EXPECT_FALSE(VorXmlUtil::findAttribute(e, "absent", out));
    EXPECT_FALSE(VorXmlUtil::findAttribute(e, "", out));
    EXPECT_FALSE(VorXmlUtil::findAttribute(doc.root(), "a", out)) << "a document node has no attributes";
    EXPECT_EQ("kept", str(out));
    // getAttribute returns 0 for an absent attribute too and leaves the output untouched, so its
    // result cannot tell absence; findAttribute can. An attribute that is present but empty does
    // overwrite the output, unlike with the typed getters.
    EXPECT_EQ(0, VorXmlUtil::getAttribute(e, "absent", out));
    EXPECT_EQ("kept", str(out));
    EXPECT_EQ(0, VorXmlUtil::getAttribute(e, "empty", out));
    EXPECT_EQ("", str(out));
    EXPECT_TRUE(VorXmlUtil::findAttribute(e, "a", out));
    EXPECT_EQ("x", str(out));
    EXPECT_EQ("x", str(VorXmlUtil::getAttributeValue(e, "a")));
    EXPECT_EQ("", str(VorXmlUtil::getAttributeValue(e, "absent")));
    EXPECT_EQ("", str(VorXmlUtil::getAttributeValue(nullptr, "a")));
}

// ---- searches ----

TEST(XmlSearchTest, DepthFirstInDocumentOrderFromTheStartNode) {
    // The ids are numbered in the order of their start tags. A breadth-first search would collect
    // 0312 here, because element 3 lies nearer the root than 1 and 2.
    Document doc("<t id=\"0\"><a><t id=\"1\"><t id=\"2\"/></t></a><t id=\"3\"/></t>");
    vor::NodeList all;
    EXPECT_EQ(4u, VorXmlUtil::findAllElements(doc.root(), "t", all));
    std::string ids;
    for (DOMNode* n : all) ids += str(VorXmlUtil::getAttributeValue(n, "id"));
    EXPECT_EQ("0123", ids);

    DOMNode* a = doc.element("a");
    EXPECT_EQ("1", str(VorXmlUtil::getAttributeValue(VorXmlUtil::findElement(a, "t"), "id")));
    // Elements 1 and 2 lie below a, while 3 is its sibling and must not be counted, although it
    // follows a in the document.
    vor::NodeList underA;
    EXPECT_EQ(2u, VorXmlUtil::findAllElements(a, "t", underA)) << "siblings of the start node are not searched";
    EXPECT_EQ(nullptr, VorXmlUtil::findElement(doc.root(), "missing"));
    EXPECT_EQ(nullptr, VorXmlUtil::findElement(nullptr, "t"));
}

TEST(XmlSearchTest, ElementTextAndNodePath) {
    Document doc("<a><b><c>deep</c><empty/></b></a>");
    ACE_CString text("old");
    EXPECT_TRUE(VorXmlUtil::findElementText(doc.root(), "c", text));
    EXPECT_EQ("deep", str(text));
    // An element without text is still found and gives an empty text, so only the return value
    // separates it from a missing element, which also leaves the text empty.
    EXPECT_TRUE(VorXmlUtil::findElementText(doc.root(), "empty", text));
    EXPECT_EQ("", str(text));
    text = "old";
    EXPECT_FALSE(VorXmlUtil::findElementText(doc.root(), "missing", text));
    EXPECT_EQ("", str(text)) << "the out text is cleared first";

    // The path starts at the root element: the document node above it adds no step. A text node
    // adds the step #text, its DOM node name.
    EXPECT_EQ("/a/b/c", str(VorXmlUtil::getNodePath(doc.element("c"))));
    EXPECT_EQ("/a/b/c/#text", str(VorXmlUtil::getNodePath(doc.element("c")->getFirstChild())));
    EXPECT_EQ("", str(VorXmlUtil::getNodePath(nullptr)));
}

// No parse makes a tree this deep (the depth bound), but a tree built in
// memory can be: the search walks it without recursing.
TEST(XmlSearchTest, DeepNestingDoesNotExhaustTheStack) {
    const int depth = 200000;
    Document doc("<n/>");
    ASSERT_NE(nullptr, doc.root());
    xercesc::DOMDocument* document = static_cast<xercesc::DOMDocument*>(doc.root());
    DOMNode* inner = document->getDocumentElement();
    // appendChild returns the node just added, so each round goes one level deeper. With the
    // parsed root the chain has 200,001 elements named n.
    for (int i = 0; i < depth; ++i) inner = inner->appendChild(document->createElement(u"n"));
    // The leaf sits at the very bottom, so finding it forces the search through every level; a
    // recursive search would need a stack frame for each.
    inner->appendChild(document->createElement(u"leaf"));
    EXPECT_NE(nullptr, doc.element("leaf"));
}

// ---- extraction from text and files ----

const char* const SAMPLE = "<cfg><item key=\"a\">1</item><item key=\"b\"/><item>3</item>"
                           "<group name=\"g\"><v x=\"1\">t</v></group></cfg>";

TEST(XmlExtractTest, FromText) {
    ACE_CString text;
    // Three elements match item; the single-result calls answer with the first in document order.
    EXPECT_TRUE(VorXmlUtil::getElementTextFromText(SAMPLE, "item", text));
    EXPECT_EQ("1", str(text));
    EXPECT_TRUE(VorXmlUtil::getAttributeFromText(SAMPLE, "group", "name", text));
    EXPECT_EQ("g", str(text));
    EXPECT_FALSE(VorXmlUtil::getAttributeFromText(SAMPLE, "group", "missing", text));
    EXPECT_FALSE(VorXmlUtil::getAttributeFromText(SAMPLE, "missing", "name", text));
    EXPECT_TRUE(VorXmlUtil::getElementXmlFromText(SAMPLE, "v", text));
    EXPECT_EQ("<v x=\"1\">t</v>", str(text));

    // The list starts with an entry to show that results are appended. The third item has no key
    // and still adds an empty string, so the added values line up one to one with the matching
    // elements.
    vor::TextList values{"before"};
    EXPECT_TRUE(VorXmlUtil::getAllAttributesFromText(SAMPLE, "item", "key", values));
    EXPECT_EQ((vor::TextList{"before", "a", "b", ""}), values);
    vor::TextList pairs;
    EXPECT_TRUE(VorXmlUtil::getAllAttributeTextPairsFromText(SAMPLE, "item", "key", pairs));
    // Each pair is the attribute value, an equals sign and the element text. A missing part is
    // left empty: the second item has no text and gives b=, the third has no key and gives =3.
    EXPECT_EQ((vor::TextList{"a=1", "b=", "=3"}), pairs);
    vor::TextList elements;
    EXPECT_TRUE(VorXmlUtil::getAllElementXmlFromText(SAMPLE, "item", elements));
    EXPECT_EQ((vor::TextList{"<item key=\"a\">1</item>", "<item key=\"b\"/>", "<item>3</item>"}), elements);
    EXPECT_FALSE(VorXmlUtil::getAllElementXmlFromText(SAMPLE, "missing", elements));
}

TEST(XmlExtractTest, FromFile) {
    TempDir dir;
    writeFile(dir.file("c.xml"), SAMPLE);
    // ACE_CString copies the characters, which matters because the string returned by dir.file
    // ends with this statement.
    ACE_CString path(dir.file("c.xml").c_str());
    ACE_CString text;
    EXPECT_TRUE(VorXmlUtil::getElementTextFromFile(path, "item", text));
    EXPECT_EQ("1", str(text));
    EXPECT_TRUE(VorXmlUtil::getAttributeFromFile(path, "item", "key", text));
    EXPECT_EQ("a", str(text));
    EXPECT_TRUE(VorXmlUtil::getElementXmlFromFile(path, "v", text));
    EXPECT_EQ("<v x=\"1\">t</v>", str(text));
    EXPECT_FALSE(VorXmlUtil::getElementTextFromFile(dir.file("missing.xml").c_str(), "item", text));
    // A relative path is resolved from the current directory by Xerces; a missing file must give
    // false there as well, with no exception reaching the caller.
    EXPECT_FALSE(VorXmlUtil::getElementTextFromFile("relative/missing.xml", "item", text));
}

// A document cut short by a fatal error still answers for what was read before
// it (the parser keeps that part); text that yields no document answers false.
TEST(XmlExtractTest, MalformedTextGivesFalse) {
    // In none of these texts is a start tag b read to its end before the error, so even a kept
    // partial tree has no match. In the last one the XML declaration fails before the parser
    // reaches the element.
    for (const char* bad : {"", "<", "\x01\x02 binary", "<b x=\"1></b>", "text only", "<?xml version=\"9\"?><b/>"}) {
        SCOPED_TRACE(bad);
        ACE_CString text;
        vor::TextList list;
        EXPECT_FALSE(VorXmlUtil::getElementTextFromText(bad, "b", text));
        EXPECT_FALSE(VorXmlUtil::getElementXmlFromText(bad, "b", text));
        EXPECT_FALSE(VorXmlUtil::getAllAttributesFromText(bad, "b", "x", list));
    }
}

TEST(XmlExtractTest, VariableDefinitionsUseTheNamesDefinedBefore) {
    const char* xml = "<env><var name=\"X\">a</var><var name=\"Y\">${X}b</var><var name=\"Z\"/></env>";
    vor::TextList definitions;
    // The map is both input and output. PRE is there beforehand and must survive; X is added as
    // soon as it is read, so the Y text ${X}b becomes ab. Z has no text and is defined as empty.
    vor::NameValueMap variables{{"PRE", "p"}};
    EXPECT_TRUE(VorXmlUtil::getVariableDefinitionsFromText(xml, "var", "name", definitions, variables));
    EXPECT_EQ((vor::TextList{"X=a", "Y=ab", "Z="}), definitions);
    EXPECT_EQ((vor::NameValueMap{{"PRE", "p"}, {"X", "a"}, {"Y", "ab"}, {"Z", ""}}), variables);
}

TEST(XmlExpandVariablesTest, NamesExpandInKeyOrder) {
    struct Case {
        const char* text;
        vor::NameValueMap variables;
        const char* expanded;
    };
    // Each name gets one pass over the text, in the order of the map. In the first case the pass
    // for A turns ${A}/x into 1${B}/x, and the later pass for B makes 12/x. An unclosed ${A is no
    // reference and stays as it is.
    const Case cases[] = {
        {"${A}/x", {{"A", "1${B}"}, {"B", "2"}}, "12/x"},
        {"${B}", {{"A", "1"}, {"B", "${A}"}}, "${A}"},  // an earlier name is not expanded inside a later value
        {"${A}-${A}", {{"A", "<${A}>"}}, "<${A}>-<${A}>"},  // a value naming itself is inserted once
        {"${A", {{"A", "1"}}, "${A"},
        {"no variables", {}, "no variables"},
        {"", {{"A", "1"}}, ""},
    };
    for (const Case& c : cases) {
        ACE_CString text(c.text);
        vor::expandVariables(text, c.variables);
        EXPECT_EQ(c.expanded, str(text)) << c.text;
    }
}

// ---- error reporter ----

TEST(DOMErrorReporterTest, ReadableTexts) {
    // The arguments are message, public id, system id, line and column. The second exception has
    // an empty system id, so its text carries only line and column, without a file part.
    xercesc::SAXParseException located(u"bad thing", u"", u"in.xml", 2, 7);
    xercesc::SAXParseException unnamed(u"other", u"", u"", 1, 3);

    VorDOMErrorReporter quiet(false);
    quiet.warning(located);
    quiet.error(located);
    EXPECT_FALSE(quiet.hadErrors()) << "errors are ignored unless reported";
    // A reporter built with false still records fatal errors; the flag affects only the milder
    // ones.
    quiet.fatalError(unnamed);
    EXPECT_TRUE(quiet.hadErrors());
    EXPECT_EQ("Fatal error at line 1, column 3: other.", str(quiet.getMessage()));

    VorDOMErrorReporter reporting(true);
    reporting.error(located);
    EXPECT_EQ("Error at file 'in.xml', line 2, column 7.: bad thing.", str(reporting.getMessage()));
    // The later error replaces the stored message; the two texts are not joined.
    reporting.fatalError(located);
    EXPECT_EQ("Fatal error at file 'in.xml', line 2, column 7: bad thing.", str(reporting.getMessage()));
    // Resetting clears the flag but keeps the last message, so hadErrors has to be asked before a
    // message is taken as current.
    reporting.resetErrors();
    EXPECT_FALSE(reporting.hadErrors());
    EXPECT_EQ("Fatal error at file 'in.xml', line 2, column 7: bad thing.", str(reporting.getMessage()));
}

// ---- whole documents: copy, validate, read and write ----

const char* const SCHEMA =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:kelo:test\" "
    "elementFormDefault=\"qualified\">"
    "<xs:element name=\"conf\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"size\" type=\"xs:int\"/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

class XmlDocumentTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so files written by one test are not seen by
    // another. The schema file must be on disk before any call that validates against it.
    void SetUp() override {
        writeFile(dir.file("conf.xsd"), SCHEMA);
        // The value is a schema location pair: the target namespace, a space, then the file that
        // describes it. The namespace has to equal the targetNamespace in SCHEMA.
        schema = ("urn:kelo:test " + dir.file("conf.xsd")).c_str();
    }
    TempDir dir;
    ACE_CString schema;
};

TEST_F(XmlDocumentTest, MalformedDocumentRaisesAFatalError) {
    xercesc::MemBufFormatTarget target;
    try {
        VorXmlUtil::copyXml(*vor::memorySource("<a><b></a>"), target, "");
        FAIL() << "no error raised";
    } catch (VorException* e) {
        // The exception is thrown as a pointer, so the catcher deletes it. The error info has its
        // own owner and is read after that delete. Deleting before the ASSERT also means an early
        // return from the test leaks nothing.
        std::unique_ptr<IVorErrorInfo> error(e->getErrorInfo());
        EXPECT_EQ(XML_FAILED, e->getCode());
        delete e;
        ASSERT_EQ(1u, error->getArguments().size());
        EXPECT_EQ(0u, error->getArguments()[0].find("Fatal error at line 1, column ")) << error->getArguments()[0];
    }
    // Nothing may reach the target when the parse fails, not even the part before the mismatched
    // tag.
    EXPECT_EQ(0u, target.getLen());
}

TEST_F(XmlDocumentTest, SchemaIsCheckedOnlyWhenGiven) {
    const char* valid = "<conf xmlns=\"urn:kelo:test\"><size>4</size></conf>";
    const char* invalid = "<conf xmlns=\"urn:kelo:test\"><size>four</size></conf>";
    EXPECT_EQ(0, VorXmlUtil::validateText(valid, schema));
    // Without a schema only well-formedness counts, so the same text that fails the next check
    // passes here: four is no xs:int, but its tags are balanced.
    EXPECT_EQ(0, VorXmlUtil::validateText(invalid, ""));
    EXPECT_EQ(XML_FAILED, VorXmlUtil::validateText(invalid, schema));
    LastError last = takeLastError();
    EXPECT_EQ(XML_FAILED, last.code);
    // Text in memory has an empty system id, so the message starts with the line. The same content
    // read from a file, further down, names the file first.
    EXPECT_EQ(0u, last.argument.find("Error at line 1, column ")) << last.argument;
    EXPECT_NE(std::string::npos, last.argument.find("four"));

    writeFile(dir.file("invalid.xml"), invalid);
    EXPECT_EQ(XML_FAILED, VorXmlUtil::validateFile(dir.file("invalid.xml").c_str(), schema));
    last = takeLastError();
    EXPECT_EQ(0u, last.argument.find("Error at file '")) << last.argument;
}

TEST_F(XmlDocumentTest, MalformedInputGivesTheXmlErrorEverywhere) {
    for (const char* bad : {"", "<", "<a><b></a>", "\x01\x02 binary", "<a x=\"1></a>", "<?xml version=\"9\"?><a/>"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(XML_FAILED, VorXmlUtil::validateText(bad, ""));
        // The last error is read straight after the call it belongs to, before the following calls
        // fail in their turn.
        EXPECT_EQ(0u, takeLastError().argument.find("Fatal error at "));
        EXPECT_EQ(XML_FAILED, VorXmlUtil::validateText(bad, schema));
        EXPECT_EQ(XML_FAILED, VorXmlUtil::writeXmlFile(bad, dir.file("out.xml").c_str(), ""));
        // The same bytes now go through a file, so reading from disk must give the same code as
        // parsing from memory. The empty text becomes an empty file.
        writeFile(dir.file("bad.xml"), bad);
        ACE_CString xml;
        EXPECT_EQ(XML_FAILED, VorXmlUtil::readXmlFile(dir.file("bad.xml").c_str(), xml, ""));
    }
}

TEST_F(XmlDocumentTest, WriteAndReadBack) {
    const std::string path = dir.file("out.xml");
    ASSERT_EQ(0, VorXmlUtil::writeXmlFile("<conf xmlns=\"urn:kelo:test\"><size>4</size></conf>", path.c_str(), schema));
    std::string written = readFile(path);
    // The input has no XML declaration and the written file does, so reading back is compared with
    // the file's content, not with the input.
    EXPECT_EQ(0u, written.find("<?xml")) << written;
    EXPECT_NE(std::string::npos, written.find("<size>4</size>"));

    ACE_CString xml;
    ASSERT_EQ(0, VorXmlUtil::readXmlFile(path.c_str(), xml, schema));
    EXPECT_EQ(written, str(xml));
}

TEST_F(XmlDocumentTest, BadTextLeavesTheExistingFileAlone) {
    const std::string path = dir.file("out.xml");
    writeFile(path, "<previous/>");
    // The element is never closed, so the call fails in the parse and the old file content has to
    // remain.
    EXPECT_EQ(XML_FAILED, VorXmlUtil::writeXmlFile("<broken>", path.c_str(), ""));
    EXPECT_EQ("<previous/>", readFile(path));
    // This text is well formed; the failure comes from the folder that does not exist. It gives
    // the same code as malformed text, with a non-empty argument describing it.
    EXPECT_EQ(XML_FAILED, VorXmlUtil::writeXmlFile("<conf/>", dir.file("no/such/folder/x.xml").c_str(), ""));
    EXPECT_NE(0u, takeLastError().argument.size());
}

TEST_F(XmlDocumentTest, MissingInputFileIsAnXmlError) {
    ACE_CString xml;
    EXPECT_EQ(XML_FAILED, VorXmlUtil::readXmlFile(dir.file("missing.xml").c_str(), xml, ""));
    EXPECT_EQ(XML_FAILED, VorXmlUtil::validateFile("relative/missing.xml", ""));
    EXPECT_EQ(XML_FAILED, takeLastError().code);
}

// ---- external entities ----

// Watches a file and tells whether anything opened it.
class OpenWatch {
public:
    // IN_NONBLOCK makes the read in opened() return at once when no event is queued; without it a
    // test in which nothing opened the file would hang. The file must exist when the watch is
    // added, and anything done to it earlier is not recorded.
    explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { ::close(fd_); }
    bool opened() const {
        char buffer[4096];
        // Reading takes the events out of the queue, so a second call reports only what happened
        // since the first.
        return ::read(fd_, buffer, sizeof(buffer)) > 0;
    }

private:
    int fd_;
};

TEST_F(XmlDocumentTest, ExternalEntitiesAreRefusedWithoutBeingRead) {
    const std::string secret = dir.file("secret.txt");
    writeFile(secret, "TOPSECRET");
    writeFile(dir.file("entities.dtd"), "<!ENTITY e \"TOPSECRET\">");
    // Four ways to refer outside the document: an entity by plain path, the same by file URL, a
    // parameter entity used inside the DTD, and an external DTD that defines the entity used in
    // the content.
    const std::string documents[] = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secret + "\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret + "\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]><r/>",
        "<!DOCTYPE r SYSTEM \"" + dir.file("entities.dtd") + "\"><r>&e;</r>",
    };
    for (const std::string& doc : documents) {
        SCOPED_TRACE(doc);
        // The watches start after the files are written, so the test's own writes do not count,
        // and they are made anew for each document.
        OpenWatch secretWatch(secret);
        OpenWatch dtdWatch(dir.file("entities.dtd"));
        EXPECT_EQ(XML_FAILED, VorXmlUtil::validateText(doc.c_str(), ""));
        LastError last = takeLastError();
        EXPECT_EQ(0u, last.argument.find("Fatal error at ")) << last.argument;
        EXPECT_EQ(std::string::npos, last.argument.find("TOPSECRET"));
        EXPECT_EQ(XML_FAILED, VorXmlUtil::validateText(doc.c_str(), schema));

        ACE_CString text;
        // Either outcome of the look-up is accepted, false or some other text; only returning the
        // file's content fails.
        EXPECT_FALSE(VorXmlUtil::getElementTextFromText(doc.c_str(), "r", text) && text == "TOPSECRET");
        EXPECT_FALSE(secretWatch.opened());
        EXPECT_FALSE(dtdWatch.opened());
    }
}

TEST_F(XmlDocumentTest, ExternalDtdIsSkippedWhenNotValidating) {
    writeFile(dir.file("any.dtd"), "<!ELEMENT r (#PCDATA)>");
    OpenWatch watch(dir.file("any.dtd"));
    const std::string doc = "<!DOCTYPE r SYSTEM \"" + dir.file("any.dtd") + "\"><r>plain</r>";
    ACE_CString text;
    // A look-up skips the external DTD and still answers from the content, whereas validateText in
    // the test above refuses a document that names one.
    EXPECT_TRUE(VorXmlUtil::getElementTextFromText(doc.c_str(), "r", text));
    EXPECT_EQ("plain", str(text));
    EXPECT_FALSE(watch.opened());
}

TEST_F(XmlDocumentTest, InternalEntitiesStillExpand) {
    xercesc::MemBufFormatTarget target;
    VorXmlUtil::copyXml(*vor::memorySource("<!DOCTYPE r [<!ENTITY e \"in\">]><r>&e;</r>"), target, "");
    std::string out(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    // The copy keeps the reference &e; as written and does not replace it by its text. What counts
    // is that an entity defined inside the document raises no error.
    EXPECT_NE(std::string::npos, out.find("<r>&e;</r>")) << out;
}

// ---- bounds ----

std::string nested(const std::string& tag, unsigned depth, const std::string& inside = "") {
    // For example, nested("e", 2, "x") gives <e><e>x</e></e>.
    std::string text;
    for (unsigned i = 0; i < depth; ++i) text += "<" + tag + ">";
    text += inside;
    for (unsigned i = 0; i < depth; ++i) text += "</" + tag + ">";
    return text;
}

// Entities each referring ten times to the one below: 10^levels expansions.
std::string nestedEntities(int levels) {
    std::string text = "<!DOCTYPE r [<!ENTITY l0 \"x\">";
    // Each level holds ten references to the level below. With two levels, l2 names l1 ten times
    // and each l1 names l0 ten times, so &l2; in the content becomes 100 characters x.
    for (int level = 1; level <= levels; ++level) {
        text += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) text += "&l" + std::to_string(level - 1) + ";";
        text += "\">";
    }
    return text + "]><r>&l" + std::to_string(levels) + ";</r>";
}

// A document at each bound parses; one past it is a fatal error naming the
// bound, for the reporting parse (validate) and the quiet one (look-ups).
TEST_F(XmlDocumentTest, DocumentsPastABoundAreRefusedAtTheBoundOnly) {
    const unsigned depth = vor::SafeDomParser::MAX_ELEMENT_DEPTH;
    const size_t characters = vor::SafeDomParser::MAX_CHARACTERS;
    // An entity of 1 MB used 17 times: its text is 17 MiB, its document 1 MB.
    std::string manyUses = "<!DOCTYPE r [<!ENTITY b \"" + std::string(1 << 20, 'x') + "\">]><r>";
    // The short document becomes long only by expansion, so this case fails if the parser counts
    // the characters of the input instead of the expanded content.
    for (int i = 0; i < 17; ++i) manyUses += "<u>&b;</u>";
    manyUses += "</r>";
    struct Case {
        const char* name;
        std::string document;
        const char* bound;  // nullptr: the document parses
    } cases[] = {
        {"elements at the depth bound", nested("e", depth), nullptr},
        {"empty elements at the depth bound", nested("e", depth - 1, "<e/><e/>"), nullptr},
        {"elements one past the depth bound", nested("e", depth + 1), "nests elements deeper than 256"},
        {"entities expanding 110 times", nestedEntities(2), nullptr},
        {"entities expanding 1,110 times", nestedEntities(3), "entity expansions"},
        {"entities expanding 10^6 times", nestedEntities(6), "entity expansions"},
        {"content at the characters bound", "<r>" + std::string(characters, 'x') + "</r>", nullptr},
        {"content one past the characters bound", "<r>" + std::string(characters + 1, 'x') + "</r>",
         "characters of content"},
        {"an entity of 1 MB used 17 times", manyUses, "characters of content"},
        {"attribute values past the characters bound",
         "<r a=\"" + std::string(characters / 2, 'x') + "\" b=\"" + std::string(characters / 2 + 1, 'x') + "\"/>",
         "characters of content"},
    };
    // A null bound selects the accepting branch. The others must fail in both kinds of parse, and
    // the message must contain the bound's text, so a refusal for another reason does not pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ACE_CString text;
        if (!c.bound) {
            EXPECT_EQ(0, VorXmlUtil::validateText(c.document.c_str(), ""));
            // The documents have either r or e as root, so one of the two look-ups has to succeed.
            EXPECT_TRUE(VorXmlUtil::getElementXmlFromText(c.document.c_str(), "r", text) ||
                        VorXmlUtil::getElementXmlFromText(c.document.c_str(), "e", text));
            continue;
        }
        EXPECT_EQ(XML_FAILED, VorXmlUtil::validateText(c.document.c_str(), ""));
        const LastError last = takeLastError();
        EXPECT_EQ(XML_FAILED, last.code);
        EXPECT_NE(std::string::npos, last.argument.find(c.bound)) << last.argument.substr(0, 300);
        // Unlike a document cut short by malformed text, one past a bound answers nothing, not
        // even for elements whose start tags were read before the bound was reached.
        EXPECT_FALSE(VorXmlUtil::getElementXmlFromText(c.document.c_str(), "r", text));
        EXPECT_FALSE(VorXmlUtil::getElementXmlFromText(c.document.c_str(), "e", text));
    }
}

// A parser that passed a bound parses the next document afresh.
TEST_F(XmlDocumentTest, ASafeParserStartsEachParseWithinItsBounds) {
    vor::SafeDomParser parser;
    const ACE_CString deep(nested("e", vor::SafeDomParser::MAX_ELEMENT_DEPTH + 1).c_str());
    const ACE_CString flat(nested("e", vor::SafeDomParser::MAX_ELEMENT_DEPTH).c_str());
    // Order matters: the refused document goes first, to leave the parser in its passed state. The
    // second is exactly at the depth bound, so even one level left over from the first would make
    // it fail.
    EXPECT_EQ(nullptr, VorXmlUtil::parse(parser, *vor::memorySource(deep)));
    EXPECT_TRUE(parser.boundPassed());
    EXPECT_NE(nullptr, VorXmlUtil::parse(parser, *vor::memorySource(flat)));
    EXPECT_FALSE(parser.boundPassed());
}

}  // namespace
