#include "common/validation/VorGlobalConfig.h"
#include "common/validation/VorIntegerValidator.h"
#include "common/validation/VorStringValidator.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int32_t code = 0;
    std::vector<std::string> arguments;
};

Outcome outcomeOf(int32_t result) {
    Outcome outcome;
    outcome.code = result;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (result < 0 && error)
        for (const ACE_CString& argument : error->getArguments()) outcome.arguments.push_back(argument.c_str());
    return outcome;
}

Outcome validateText(const char* name, const char* text) {
    Ref<IVorDataValidator> validator;
    const int32_t found = VorGlobalConfig::instance()->getValidator(name, IVorDataValidator::ValueKind::TEXT, validator);
    if (found < 0) return outcomeOf(found);
    return outcomeOf(validator->validate(text));
}

Outcome validateInteger(const char* name, int64_t value) {
    Ref<IVorDataValidator> validator;
    const int32_t found =
        VorGlobalConfig::instance()->getValidator(name, IVorDataValidator::ValueKind::INTEGER, validator);
    if (found < 0) return outcomeOf(found);
    return outcomeOf(validator->validate(&value));
}

const int32_t TOO_SHORT = static_cast<int32_t>(0x8d00ea64);
const int32_t TOO_LONG = static_cast<int32_t>(0x8d00ea65);
const int32_t NOT_ALLOWED = static_cast<int32_t>(0x8d00ea66);
const int32_t NO_VALIDATOR = static_cast<int32_t>(0x8d00ea67);
const int32_t FORBIDDEN_FIRST = static_cast<int32_t>(0x8d00ea68);
const int32_t OUT_OF_RANGE = static_cast<int32_t>(0x8d00ea6a);

const std::string EXTRAS = ", '-', '_'";

TEST(ValidatorTest, RegisteredValidatorsTable) {
    const std::string tag128(128, 'a'), tag129(129, 'a'), name256(256, '#'), name257(257, '#');
    const char e9[] = {'a', static_cast<char>(0xE9), 'b', 0};
    struct Case {
        const char* name;
        Outcome outcome;
        int32_t code;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"tag of 128", validateText("sessionTag", tag128.c_str()), 0, {}},
        {"tag of 129", validateText("sessionTag", tag129.c_str()), TOO_LONG, {tag129, "sessionTag", "128", "129"}},
        {"empty tag", validateText("sessionTag", ""), 0, {}},
        {"null tag", validateText("sessionTag", nullptr), 0, {}},
        {"good task tag", validateText("taskTag", "ab_9-x"), 0, {}},
        {"task tag with '-' first", validateText("taskTag", "-ab"), FORBIDDEN_FIRST, {"-ab", "taskTag", "'-'"}},
        {"task tag with a blank", validateText("taskTag", "a b"), NOT_ALLOWED,
         {"a b", "taskTag", "alphanumeric characters", EXTRAS}},
        {"task tag with octet E9", validateText("taskTag", e9), NOT_ALLOWED,
         {e9, "taskTag", "alphanumeric characters", EXTRAS}},
        {"service name of 256 of anything", validateText("serviceName", name256.c_str()), 0, {}},
        {"service name of 257", validateText("serviceName", name257.c_str()), TOO_LONG,
         {name257, "serviceName", "256", "257"}},
        {"priority 0", validateInteger("sessionPriority", 0), OUT_OF_RANGE, {"0", "sessionPriority", "1", "10000"}},
        {"priority 1", validateInteger("sessionPriority", 1), 0, {}},
        {"priority 10000", validateInteger("sessionPriority", 10000), 0, {}},
        {"priority 10001", validateInteger("sessionPriority", 10001), OUT_OF_RANGE,
         {"10001", "sessionPriority", "1", "10000"}},
        {"unknown name", validateText("colour", "red"), NO_VALIDATOR, {"colour"}},
        // A value of the other kind is refused before the validator reads it.
        {"text for the priority", validateText("sessionPriority", "5"), NO_VALIDATOR, {"sessionPriority"}},
        {"integer for a tag", validateInteger("taskTag", 5), NO_VALIDATOR, {"taskTag"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, c.outcome.code);
        EXPECT_EQ(c.arguments, c.outcome.arguments);
    }
}

TEST(ValidatorTest, RulesOfFreshValidators) {
    VorStringValidator text("t");
    ASSERT_EQ(0, text.setMinLength(2));
    EXPECT_EQ(TOO_SHORT, text.validate("a"));
    EXPECT_EQ((std::vector<std::string>{"a", "t", "2", "1"}), outcomeOf(TOO_SHORT).arguments);
    ASSERT_EQ(0, text.setAllowedCharacters(IVorStringValidator::ALPHABETIC_UPPER, ""));
    EXPECT_EQ(NOT_ALLOWED, text.validate("ABc"));
    EXPECT_EQ((std::vector<std::string>{"ABc", "t", "upper case alphabetic characters", ""}),
              outcomeOf(NOT_ALLOWED).arguments);

    VorStringValidator extrasOnly("x");
    ASSERT_EQ(0, extrasOnly.setAllowedCharacters(9, "ab"));
    EXPECT_EQ(0, extrasOnly.validate("abba"));
    EXPECT_EQ(NOT_ALLOWED, extrasOnly.validate("abc"));
    EXPECT_EQ((std::vector<std::string>{"abc", "x", "", ", 'a', 'b'"}), outcomeOf(NOT_ALLOWED).arguments);
    ASSERT_EQ(0, extrasOnly.setForbiddenFirstCharacters("ba"));
    EXPECT_EQ(FORBIDDEN_FIRST, extrasOnly.validate("ab"));
    EXPECT_EQ((std::vector<std::string>{"ab", "x", "'b', 'a'"}), outcomeOf(FORBIDDEN_FIRST).arguments);

    VorIntegerValidator below("n");
    ASSERT_EQ(0, below.setMaximum(-5));
    const int64_t big = 0;
    EXPECT_EQ(OUT_OF_RANGE, below.validate(&big));
    EXPECT_EQ((std::vector<std::string>{"0", "n", "negative infinity", "-5"}), outcomeOf(OUT_OF_RANGE).arguments);
    VorIntegerValidator above("n");
    ASSERT_EQ(0, above.setMinimum(7));
    EXPECT_EQ(OUT_OF_RANGE, above.validate(&big));
    EXPECT_EQ((std::vector<std::string>{"0", "n", "7", "positive infinity"}), outcomeOf(OUT_OF_RANGE).arguments);
}

}  // namespace
