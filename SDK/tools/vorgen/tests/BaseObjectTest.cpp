#include "SDK/tools/vorgen/BaseObject.h"
#include "base/KeloI18n.h"
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace vorgen;

// The program opens the catalogue at start-up; so does each case here.
class BaseObjectTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KeloI18n::instance()->init(0, nullptr), 0); }
};

std::string baseObjectTestTextOf(const VorFormattedStringBuilder& builder) {
    std::unique_ptr<char[]> bytes(builder.detach());
    return bytes ? std::string(bytes.get(), builder.length()) : std::string();
}

struct FillCase {
    const char* text;
    const char* expected;
    const char* printed;  // what goes to standard output
};

TEST_F(BaseObjectTest, FillsTemplates) {
    const FillCase cases[] = {
        {"x@@CLASS_NAME@@y", "xOrdery", ""},
        {"@@CLASS_NAME@@@@CLASS_NAME@@", "OrderOrder", ""},
        {"a@@UNKNOWN@@b", "a@@UNKNOWN@@b", ""},
        {"mail@", "mail@", ""},
        {"a @ b @", "a @ b @", ""},
        {"@@CLASS_NAME", "@@CLASS_NAME", ""},
        {"@@@CLASS_NAME@@", "@Order", ""},
        {"one\r\r\ntwo\r\r\n", "one \r\ntwo \r\n", "**"},
        {"keep\r\nthis\r", "keep\r\nthis\r", ""},
        {"", "", ""},
    };
    BaseObject object("Order");
    for (const FillCase& c : cases) {
        VorFormattedStringBuilder builder(true);
        testing::internal::CaptureStdout();
        object.fillTemplate(c.text, builder);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(baseObjectTestTextOf(builder), c.expected) << c.text;
        EXPECT_EQ(printed, c.printed) << c.text;
    }
}

TEST_F(BaseObjectTest, ConstructionPlaceholders) {
    BaseObject object("Order");
    VorFormattedStringBuilder builder(true);
    object.fillTemplate("@@CLASS_NAME@@|@@VORGEN_VERSION@@|@@VORGEN_VERSION_NUM@@|@@VORGEM_MACHINE_TYPE@@", builder);
    EXPECT_TRUE(testing_util::regexMatch(baseObjectTestTextOf(builder), testing_util::Regex(R"(Order\|4\.0\.0\.[0-9]+\|4\.0\|linux-x86_64-gcc)")))
        << baseObjectTestTextOf(builder);
    EXPECT_NE(object.getPlaceholder("@@VORGEN_COPYRIGHT_LINE1@@"), "");
    EXPECT_NE(object.getPlaceholder("@@VORGEN_COPYRIGHT_LINE2@@"), "");
    // Set only when generation asks for them.
    EXPECT_EQ(object.getPlaceholder("@@NAMESPACE@@"), "");
    EXPECT_EQ(object.getPlaceholder("@@VORGEN_TIMESTAMP@@"), "");
}

TEST_F(BaseObjectTest, NamespacePlaceholders) {
    VorFormattedStringBuilder unused(true);
    BaseObject plain("Order");
    plain.generateJava(LANGUAGE_JAVA, 0, unused);
    EXPECT_EQ(plain.getPlaceholder("@@NAMESPACE@@"), "\n");
    EXPECT_EQ(plain.getPlaceholder("@@ADDITIONAL_IMPORTS@@"), "");

    BaseObject packaged("Order");
    packaged.setNamespace("com.example");
    packaged.generateJava(LANGUAGE_JAVA, 0, unused);
    EXPECT_EQ(packaged.getPlaceholder("@@NAMESPACE@@"), "package com.example;");
    EXPECT_EQ(packaged.getPlaceholder("@@ADDITIONAL_IMPORTS@@"), "\n");
    // Each further call on the same object adds one more line end.
    packaged.generateJava(LANGUAGE_JAVA, 0, unused);
    EXPECT_EQ(packaged.getPlaceholder("@@ADDITIONAL_IMPORTS@@"), "\n\n");
    EXPECT_EQ(baseObjectTestTextOf(unused), "");
}

TEST_F(BaseObjectTest, FileNames) {
    const struct {
        int language;
        int index;
        const char* name;
    } cases[] = {
        {LANGUAGE_CPP, 0, "Order.h"},    {LANGUAGE_CPP, 1, "Order.cpp"}, {LANGUAGE_CPP, 2, "Order.cpp"},
        {LANGUAGE_CSHARP, 0, "Order.cs"}, {LANGUAGE_JAVA, 0, "Order.java"}, {LANGUAGE_VBNET, 0, "Order.gen"},
        {LANGUAGE_COM, 0, "Order.gen"},  {LANGUAGE_UNKNOWN, 0, "Order.gen"}, {9, 0, "Order.gen"},
    };
    BaseObject object("Order");
    for (const auto& c : cases) EXPECT_EQ(object.getFileName(c.language, c.index), c.name) << c.language;
}

TEST_F(BaseObjectTest, TimeStampIsAsctimeWithoutLineEnd) {
    BaseObject object("Order");
    object.stampTime();
    std::string stamp = object.getPlaceholder("@@VORGEN_TIMESTAMP@@").c_str();
    EXPECT_TRUE(testing_util::regexMatch(stamp, testing_util::Regex(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4})")))
        << stamp;
}

TEST_F(BaseObjectTest, MissingTemplateIsEmpty) {
    ACE_CString text("old");
    vor::getTemplateText(96999, text);
    EXPECT_EQ(text, "");
}

}  // namespace
