// The slash-path query on XML texts, its UTF-8 output, the refusal of
// documents that reach outside the text, and the security header record.
#include "interfaces/adminsoap/AdminSoap.h"
#include "testing/TempDir.h"
#include "servers/lum/admin/VorSoapHeader.h"
#include "servers/lum/registry/VorXmlQuery.h"
#include "common/xml/VorXmlUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

const char PROFILE[] =
    "<root><Consumer consumerId=\"/C1\"><Name>n</Name><Empty/><Nested><Inner>i</Inner></Nested>"
    "<Mixed><X/>m</Mixed></Consumer></root>";

class XmlQueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VorXmlUtil::initialize(); }

    // The value at the path, or "<false>".
    static std::string valueAt(const char* xml, const char* path) {
        ACE_CString value;
        return VorXmlQuery().getValue(xml, path, value) ? value.c_str() : "<false>";
    }
};

TEST_F(XmlQueryTest, GetValueWalksFromTheDocumentNode) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"root/Consumer/@consumerId", "/C1"},
        {"/root//Consumer/@consumerId/", "/C1"},  // leading, doubled, trailing slashes skipped
        {"root/Consumer/Name", "n"},
        {"\"root\"/\"Consumer\"/Name", "n"},  // quoted tokens
        {"root/Nested/Inner", "<false>"},     // the first name is the root element's
        {"root/Consumer/Nested/Inner", "i"},
        {"root/Consumer/@consumerId/x", "<false>"},  // an attribute only as the last token
        {"root/Consumer/Nested", "<false>"},         // first child is an element
        {"root/Consumer/Mixed", "<false>"},
        {"root/Consumer/Empty", "<false>"},
        {"root/Consumer/@missing", "<false>"},
        {"root/Missing", "<false>"},
        {"@consumerId", "<false>"},  // the document node has no attributes
        {"", "<false>"},
        {"///", "<false>"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, valueAt(PROFILE, c.path)) << c.path;

    ACE_CString value = "kept";
    VorXmlQuery query;
    EXPECT_FALSE(query.getValue(nullptr, "root", value));
    EXPECT_FALSE(query.getValue(PROFILE, nullptr, value));
    EXPECT_FALSE(query.getValue("<root><unclosed></root>", "root", value));
    EXPECT_STREQ("kept", value.c_str());
}

TEST_F(XmlQueryTest, SetValueCreatesReplacesOrAppends) {
    const struct {
        const char* path;
        const char* value;
        const char* present;  // the element as written
        const char* gone;     // a fragment of the old document the new one lacks
    } cases[] = {
        {"root/Consumer/New/Deeper", "v", "<New><Deeper>v</Deeper></New></Consumer>", nullptr},  // two created
        {"root/Consumer/Name", "replaced", "<Name>replaced</Name>", "<Name>n</Name>"},
        {"root/Consumer/Empty", "e", "<Empty>e</Empty>", "<Empty/>"},
        // The first text child is replaced even behind an element.
        {"/root/Consumer/Mixed/", "mm", "<Mixed><X/>mm</Mixed>", ">m</Mixed>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        VorXmlQuery query;
        ACE_CString updated;
        ASSERT_TRUE(query.setValue(PROFILE, c.path, c.value, updated));
        const std::string text(updated.c_str(), updated.length());
        EXPECT_NE(std::string::npos, text.find(c.present)) << text;
        if (c.gone) { EXPECT_EQ(std::string::npos, text.find(c.gone)) << text; }
        EXPECT_EQ("/C1", valueAt(updated.c_str(), "root/Consumer/@consumerId")) << "the rest is kept";
    }
    ACE_CString created;
    ASSERT_TRUE(VorXmlQuery().setValue(PROFILE, "root/Consumer/New/Deeper", "v", created));
    EXPECT_EQ("v", valueAt(created.c_str(), "root/Consumer/New/Deeper"));
}

TEST_F(XmlQueryTest, SetValueRefusesAnAttributeTokenWithTheDomMessage) {
    VorXmlQuery query;
    ACE_CString updated = "kept";
    EXPECT_FALSE(query.setValue(PROFILE, "root/Consumer/@x", "v", updated));
    EXPECT_NE(std::string::npos, std::string(query.getErrorMessage().c_str()).find("invalid"))
        << query.getErrorMessage().c_str();
    EXPECT_FALSE(query.setValue(PROFILE, "", "v", updated));
    EXPECT_FALSE(query.setValue(PROFILE, "root", nullptr, updated));
}

// The update answer returns these bytes: declaration, UTF-8 whatever the
// input's encoding, the input's own line ends and spacing.
TEST_F(XmlQueryTest, TheDocumentIsWrittenBackAsUtf8) {
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root a=\"1\">\n  <x>caf\xe9</x>\n</root>\n";
    ACE_CString updated;
    ASSERT_TRUE(VorXmlQuery().setValue(latin1.c_str(), "root/y", "\xc3\xbc", updated));
    EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"
                          "<root a=\"1\">\n  <x>caf\xc3\xa9</x>\n<y>\xc3\xbc</y></root>"),
              std::string(updated.c_str(), updated.length()));
}

TEST_F(XmlQueryTest, SetValueInFileReadsTheFileOnly) {
    testing_util::TempDir dir;
    const std::string path = dir.file("profile.xml");
    testing_util::writeFile(path, PROFILE);
    VorXmlQuery query;
    ACE_CString updated;
    ASSERT_TRUE(query.setValueInFile(path.c_str(), "root/Consumer/Name", "f", updated));
    EXPECT_EQ("f", valueAt(updated.c_str(), "root/Consumer/Name"));
    EXPECT_EQ(PROFILE, testing_util::readFile(path));
    EXPECT_FALSE(query.setValueInFile(dir.file("missing.xml").c_str(), "root", "f", updated));
}

// Texts from callers that need no log-on: a document that names a file of
// this host, or expands entities without end, yields nothing.
TEST_F(XmlQueryTest, DocumentsReachingOutsideTheTextAreRefused) {
    testing_util::TempDir dir;
    const std::string secret = dir.file("secret.txt");
    testing_util::writeFile(secret, "TOPSECRET");
    const std::string external = "<!DOCTYPE root [<!ENTITY s SYSTEM \"file://" + secret +
                                 "\">]><root><Consumer>&s;</Consumer></root>";
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><root><Consumer>&l9;</Consumer></root>";
    const std::string externalDtd =
        "<!DOCTYPE root SYSTEM \"file://" + secret + "\"><root><Consumer>x</Consumer></root>";

    for (const std::string& hostile : {external, laughs}) {
        VorXmlQuery query;
        ACE_CString value;
        EXPECT_FALSE(query.getValue(hostile.c_str(), "root/Consumer", value));
        EXPECT_EQ(std::string::npos, std::string(value.c_str()).find("TOPSECRET"));
        ACE_CString updated;
        EXPECT_FALSE(query.setValue(hostile.c_str(), "root/Other", "v", updated));
        EXPECT_EQ(0u, updated.length());
    }
    // An external DTD is not loaded: the document itself still reads.
    EXPECT_EQ("x", valueAt(externalDtd.c_str(), "root/Consumer"));
}

TEST(SoapHeaderTest, CopiesBothTextsInAndOut) {
    VorSoapHeader header;
    header.userNameToken = "token";
    header.credential = "credential";
    header.fromHeader(nullptr);
    EXPECT_EQ("token", header.userNameToken);
    EXPECT_EQ("credential", header.credential);

    struct soap* context = soap_new();
    struct SOAP_ENV__Header* record = nullptr;
    EXPECT_EQ(0, header.toHeader(context, &record));
    ASSERT_NE(nullptr, record);
    ASSERT_NE(nullptr, record->wsse__Security);
    EXPECT_EQ("token", record->wsse__Security->userNameToken);
    EXPECT_EQ("credential", record->wsse__Security->credential);

    record->wsse__Security->userNameToken = "t2";
    record->wsse__Security->credential = "";
    VorSoapHeader received;
    received.fromHeader(record);
    EXPECT_EQ("t2", received.userNameToken);
    EXPECT_EQ("", received.credential);
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
}

}  // namespace
