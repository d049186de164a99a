#include "base/KeloI18n.h"
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/VorgenMessage.h"
#include "SDK/tools/vorgen/TypeTable.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace vorgen;

class MessageTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(KeloI18n::instance()->init(0, nullptr), 0);
        buildTypeTable();
    }
};

struct MessageTestGenerated {
    std::string text;
    std::string printed;
};

MessageTestGenerated generate(Message& message, int language) {
    VorFormattedStringBuilder builder(true);
    testing::internal::CaptureStdout();
    message.generate(language, 0, builder);
    std::string printed = testing::internal::GetCapturedStdout();
    std::unique_ptr<char[]> bytes(builder.detach());
    std::string text = bytes ? std::string(bytes.get(), builder.length()) : std::string();
    return {text, printed};
}

// The generation time and the build's own texts vary; golden files hold fixed stand-ins.
std::string masked(const std::string& text) {
    std::string result = testing_util::regexReplace(text, testing_util::Regex(R"(\n(// | \* )at [^\n]*)"), "\n$1at <time>");
    return testing_util::regexReplace(result, testing_util::Regex(R"(version 4\.0\.0\.[0-9]+\.)"), "version <version>.");
}

// Compares with tests/golden/<name>; VORGEN_UPDATE_GOLDEN=1 rewrites the file instead.
void expectGolden(const std::string& text, const std::string& name) {
    std::string path = std::string(VORGEN_GOLDEN_DIR) + "/" + name;
    std::string actual = masked(text);
    if (std::getenv("VORGEN_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(actual, expected.str()) << name;
}

// Members b, a and B, in this order; every section lists them as B, a, b.
// Java has no unsigned type, so its B is a double.
std::unique_ptr<Message> orderMessage(const char* typeOfB = "unsigned int") {
    auto message = std::make_unique<Message>("Order");
    message->addMember("b", "string", "", "the b text", "");
    message->addMember("a", "int", "", "the a number", "");
    message->addMember("B", typeOfB, "", "the B count", "");
    return message;
}

TEST_F(MessageTest, GoldenFilesForEachLanguage) {
    auto message = orderMessage();
    expectGolden(generate(*message, LANGUAGE_CPP).text, "Order.h");
    expectGolden(generate(*message, LANGUAGE_CSHARP).text, "Order.cs");
    expectGolden(generate(*orderMessage("double"), LANGUAGE_JAVA).text, "Order.java");

    Message empty("Empty");
    expectGolden(generate(empty, LANGUAGE_CPP).text, "Empty.h");

    auto versioned = orderMessage("double");
    versioned->setVersion(3);
    versioned->setNamespace("com.example");
    expectGolden(generate(*versioned, LANGUAGE_JAVA).text, "OrderVersion3.java");
}

// An autoversioned message's C++ class: by default the Part's class without a
// version; with the C++ version field (vorgen -cppversion) it writes the
// version first and checks it first, as the Java class does. Without a
// version the field changes nothing.
TEST_F(MessageTest, TheCppVersionFieldOnlyWithTheOptionAndAVersion) {
    auto versioned = orderMessage();
    versioned->setVersion(3);
    expectGolden(generate(*versioned, LANGUAGE_CPP).text, "Order.h");
    versioned->setCppVersionField(true);
    const std::string text = generate(*versioned, LANGUAGE_CPP).text;
    expectGolden(text, "OrderVersion3.h");
    const size_t write = text.find("stream->write(static_cast<long long>(3));");
    ASSERT_NE(std::string::npos, write) << text;
    EXPECT_LT(write, text.find("stream->write(", write + 1)) << text;
    EXPECT_LT(text.find("if (V4350FA63DBAA4f65A190EDDE29709AC6 != 3)"), text.find("stream->read(", text.find("!= 3")))
        << text;
    auto unversioned = orderMessage();
    unversioned->setCppVersionField(true);
    expectGolden(generate(*unversioned, LANGUAGE_CPP).text, "Order.h");
}

TEST_F(MessageTest, NativeSerialization) {
    // Only Java has a native-object member type.
    Message java("Order");
    java.addMember("item", "native", "", "", "Item");
    java.addMember("count", "int", "", "", "");
    java.setNativeSerialization(1);
    EXPECT_TRUE(java.hasNativeMember());
    expectGolden(generate(java, LANGUAGE_JAVA).text, "OrderNative.java");

    auto message = orderMessage();
    message->setNativeSerialization(1);
    EXPECT_FALSE(message->hasNativeMember());
    expectGolden(generate(*message, LANGUAGE_CSHARP).text, "OrderNative.cs");

    MessageTestGenerated cpp = generate(*message, LANGUAGE_CPP);
    EXPECT_EQ(cpp.printed,
              "  .WARNING: Native serialization is not supported for Targets of Type C++.\n"
              "            Voralis Serialization will be generated for object \"Order\"\n");
    message->setNativeSerialization(0);
    MessageTestGenerated plain = generate(*message, LANGUAGE_CPP);
    EXPECT_EQ(plain.printed, "");
    EXPECT_EQ(masked(cpp.text), masked(plain.text));
}

TEST_F(MessageTest, FirstMemberOfANameWins) {
    Message message("Pair");
    message.addMember("a", "int", "", "first", "");
    message.addMember("a", "string", "", "second", "");
    std::string text = generate(message, LANGUAGE_JAVA).text;
    EXPECT_NE(text.find("first"), std::string::npos);
    EXPECT_EQ(text.find("second"), std::string::npos);
    EXPECT_EQ(text.find("String"), text.find("String errorMessage"));  // no string member
}

TEST_F(MessageTest, UnsupportedMemberEndsTheFileBeforeAnyText) {
    auto message = orderMessage();
    VorFormattedStringBuilder builder(true);
    EXPECT_ANY_THROW(message->generate(LANGUAGE_JAVA, 0, builder));  // "unsigned int" has no Java type
    EXPECT_EQ(builder.length(), 0u);
    EXPECT_ANY_THROW(message->generate(LANGUAGE_VBNET, 0, builder));
    Message empty("Empty");
    EXPECT_EQ(generate(empty, LANGUAGE_VBNET).text, "");
}

}  // namespace
