#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/BaseNamedAttributes.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelo;

namespace {

const int32_t TOO_LONG = static_cast<int32_t>(0x8d00ea65);
const int32_t NOT_ALLOWED = static_cast<int32_t>(0x8d00ea66);
const int32_t NO_VALIDATOR = static_cast<int32_t>(0x8D00EA67);
const int32_t FORBIDDEN_FIRST = static_cast<int32_t>(0x8d00ea68);
const int32_t OUT_OF_RANGE = static_cast<int32_t>(0x8d00ea6a);

struct Attributes {
    Attributes() {
        IObjectUnknown* made = nullptr;
        EXPECT_EQ(0, keloAllocateNamedAttributes(&made));
        void* named = nullptr;
        EXPECT_EQ(0, made->QueryInterface(IID_INamedAttributes, &named));
        made->Release();
        held = static_cast<INamedAttributes*>(named);
        held->Release();
        set = static_cast<BaseNamedAttributes*>(held.get());
    }
    std::vector<std::pair<std::string, std::string>> exported() const {
        std::vector<std::string> names, values;
        set->exportAttributes(names, values);
        std::vector<std::pair<std::string, std::string>> pairs;
        for (size_t i = 0; i < names.size(); ++i) pairs.push_back({names[i], values[i]});
        return pairs;
    }
    InterfaceSmartPtr<INamedAttributes> held;
    BaseNamedAttributes* set;
};

typedef std::vector<std::pair<std::string, std::string>> Pairs;

class NamedAttributesTest : public ::testing::Test {
protected:
    void SetUp() override { kelo_test::takeLastException(); }
};

TEST_F(NamedAttributesTest, SetsTable) {
    const std::string tag129(129, 't');
    const char e9[] = {'x', static_cast<char>(0xE9), 0};
    struct Case {
        const char* name;
        std::function<int32_t(INamedAttributes*)> set;
        int32_t code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"tag of 129", [&](INamedAttributes* a) { return a->setStringAttribute("sessionTag", tag129.c_str()); },
         TOO_LONG, "at most 128 characters are allowed, it has 129"},
        {"tag starting with '-'", [](INamedAttributes* a) { return a->setStringAttribute("taskTag", "-x"); },
         FORBIDDEN_FIRST, "must not begin with '-'"},
        {"tag with a blank", [](INamedAttributes* a) { return a->setStringAttribute("taskTag", "x y"); }, NOT_ALLOWED,
         "only alphanumeric characters, '-', '_' are allowed"},
        {"tag with octet E9", [&](INamedAttributes* a) { return a->setStringAttribute("taskTag", e9); }, NOT_ALLOWED,
         "alphanumeric characters"},
        {"priority 0", [](INamedAttributes* a) { return a->setInt64Attribute("sessionPriority", 0); }, OUT_OF_RANGE,
         "from 1 to 10000"},
        {"priority 10001", [](INamedAttributes* a) { return a->setInt64Attribute("sessionPriority", 10001); },
         OUT_OF_RANGE, "outside its range"},
        {"unknown name", [](INamedAttributes* a) { return a->setStringAttribute("colour", "red"); }, NO_VALIDATOR,
         "colour"},
        {"text for the priority", [](INamedAttributes* a) { return a->setStringAttribute("sessionPriority", "5"); },
         NO_VALIDATOR, "sessionPriority"},
        {"integer for a tag", [](INamedAttributes* a) { return a->setInt64Attribute("sessionTag", 5); }, NO_VALIDATOR,
         "sessionTag"},
        {"reserved1", [](INamedAttributes* a) { return a->reserved1(nullptr, nullptr); }, KELO_E_NOT_IMPLEMENTED,
         "not implemented"},
        {"reserved2", [](INamedAttributes* a) { return a->reserved2(nullptr, nullptr, nullptr); },
         KELO_E_NOT_IMPLEMENTED, "not implemented"},
        {"reserved3", [](INamedAttributes* a) { return a->reserved3(nullptr, nullptr, nullptr); },
         KELO_E_NOT_IMPLEMENTED, "not implemented"},
        {"priority 1", [](INamedAttributes* a) { return a->setInt64Attribute("sessionPriority", 1); }, 0, ""},
        {"priority 10000", [](INamedAttributes* a) { return a->setInt64Attribute("sessionPriority", 10000); }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes attributes;
        EXPECT_EQ(0, attributes.held->setStringAttribute("serviceName", "before"));
        EXPECT_EQ(c.code, c.set(attributes.held.get()));
        const kelo_test::ErrorView error = kelo_test::takeLastException();
        EXPECT_NE(std::string::npos, error.description.find(c.text)) << error.description;
        // A refused value leaves the rest of the set as it was.
        EXPECT_EQ("before", attributes.exported().front().second);
    }
}

TEST_F(NamedAttributesTest, ValuesAreKeptAsTextInNameOrder) {
    Attributes attributes;
    ASSERT_EQ(0, attributes.held->setStringAttribute("taskTag", "t1"));
    ASSERT_EQ(0, attributes.held->setInt64Attribute("sessionPriority", 5));
    ASSERT_EQ(0, attributes.held->setStringAttribute("sessionTag", "first"));
    ASSERT_EQ(0, attributes.held->setStringAttribute("sessionTag", "second"));
    ASSERT_EQ(0, attributes.held->setStringAttribute("serviceName", "any name at all!"));
    EXPECT_EQ((Pairs{{"serviceName", "any name at all!"},
                     {"sessionPriority", "5"},
                     {"sessionTag", "second"},
                     {"taskTag", "t1"}}),
              attributes.exported());

    ASSERT_EQ(0, attributes.held->setStringAttribute("sessionTag", nullptr));
    ASSERT_EQ(0, attributes.held->setStringAttribute("sessionTag", nullptr));
    ASSERT_EQ(0, attributes.held->setStringAttribute("noSuchName", nullptr));
    EXPECT_EQ(3u, attributes.exported().size());
}

TEST_F(NamedAttributesTest, RefusedPriorityRemovesTheEarlierOne) {
    Attributes attributes;
    ASSERT_EQ(0, attributes.held->setInt64Attribute("sessionPriority", 7));
    EXPECT_EQ(OUT_OF_RANGE, attributes.held->setInt64Attribute("sessionPriority", 20000));
    EXPECT_TRUE(attributes.exported().empty());

    ASSERT_EQ(0, attributes.held->setStringAttribute("sessionTag", "kept"));
    EXPECT_EQ(NO_VALIDATOR, attributes.held->setInt64Attribute("sessionTag", 1));
    EXPECT_TRUE(attributes.exported().empty());
}

TEST_F(NamedAttributesTest, AnswersForItsInterfaceOnly) {
    Attributes attributes;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(KELO_E_NO_INTERFACE, attributes.held->QueryInterface(IID_IOutputStream, &out));
    EXPECT_EQ(nullptr, out);
}

}  // namespace
