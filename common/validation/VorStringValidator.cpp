#include "common/validation/VorStringValidator.h"

#include "base/VorException.h"

#include <cctype>
#include <cstring>

namespace {
const int32_t TOO_SHORT = static_cast<int32_t>(0x8d00ea64);
const int32_t TOO_LONG = static_cast<int32_t>(0x8d00ea65);
const int32_t NOT_ALLOWED = static_cast<int32_t>(0x8d00ea66);
const int32_t FORBIDDEN_FIRST = static_cast<int32_t>(0x8d00ea68);

ACE_CString vorStringValidatorText(const std::string& value) { return ACE_CString(value.c_str(), value.size()); }

std::string quoted(char c) { return std::string("'") + c + "'"; }
}  // namespace

// The C classes take the octet as unsigned: a negative char is undefined behaviour.
bool VorStringValidator::isAllowed(unsigned char c) {
    bool inClass = false;
    switch (kind_) {
        case ALPHANUMERIC:
            classDescription_ = "alphanumeric characters";
            inClass = std::isalnum(c);
            break;
        case ALPHANUMERIC_UPPER:
            classDescription_ = "alphanumeric upper case characters";
            inClass = std::isupper(c) || std::isdigit(c);
            break;
        case ALPHANUMERIC_LOWER:
            classDescription_ = "alphanumeric lower case characters";
            inClass = std::islower(c) || std::isdigit(c);
            break;
        case ALPHABETIC:
            classDescription_ = "alphabetic characters";
            inClass = std::isalpha(c);
            break;
        case ALPHABETIC_UPPER:
            classDescription_ = "upper case alphabetic characters";
            inClass = std::isupper(c);
            break;
        case ALPHABETIC_LOWER:
            classDescription_ = "lower case alphabetic characters";
            inClass = std::islower(c);
            break;
        default: classDescription_.clear();
    }
    return inClass || (c != '\0' && extra_.find(static_cast<char>(c)) != std::string::npos);
}

int32_t VorStringValidator::validate(const void* value) {
    return VOR_GUARDED([&]() -> int32_t {
        const std::string given = value ? static_cast<const char*>(value) : "";
        const std::string length = std::to_string(given.size());
        if (hasMinLength_ && given.size() < minLength_)
            vor::throwError(TOO_SHORT, "", VOR_LOCATION,
                            vor::ArgList{vorStringValidatorText(given), vorStringValidatorText(name_), vorStringValidatorText(std::to_string(minLength_)), vorStringValidatorText(length)});
        if (hasMaxLength_ && given.size() > maxLength_)
            vor::throwError(TOO_LONG, "", VOR_LOCATION,
                            vor::ArgList{vorStringValidatorText(given), vorStringValidatorText(name_), vorStringValidatorText(std::to_string(maxLength_)), vorStringValidatorText(length)});
        if (hasAllowed_)
            for (char c : given)
                if (!isAllowed(static_cast<unsigned char>(c)))
                    vor::throwError(NOT_ALLOWED, "", VOR_LOCATION,
                                    vor::ArgList{vorStringValidatorText(given), vorStringValidatorText(name_), vorStringValidatorText(classDescription_),
                                                 vorStringValidatorText(extraDescription_)});
        if (hasForbidden_ && !given.empty() && forbidden_.find(given[0]) != std::string::npos)
            vor::throwError(FORBIDDEN_FIRST, "", VOR_LOCATION,
                            vor::ArgList{vorStringValidatorText(given), vorStringValidatorText(name_), vorStringValidatorText(forbiddenDescription_)});
        return 0;
    });
}

int32_t VorStringValidator::setMinLength(uint32_t length) {
    return VOR_GUARDED([&]() -> int32_t {
        minLength_ = length;
        hasMinLength_ = true;
        return 0;
    });
}

int32_t VorStringValidator::setMaxLength(uint32_t length) {
    return VOR_GUARDED([&]() -> int32_t {
        maxLength_ = length;
        hasMaxLength_ = true;
        return 0;
    });
}

int32_t VorStringValidator::setAllowedCharacters(int32_t kind, const char* extra) {
    return VOR_GUARDED([&]() -> int32_t {
        kind_ = kind;
        extra_ = extra ? extra : "";
        for (char c : extra_) extraDescription_ += ", " + quoted(c);
        hasAllowed_ = true;
        return 0;
    });
}

int32_t VorStringValidator::setForbiddenFirstCharacters(const char* characters) {
    return VOR_GUARDED([&]() -> int32_t {
        forbidden_ = characters ? characters : "";
        forbiddenDescription_.clear();
        for (char c : forbidden_) {
            if (!forbiddenDescription_.empty()) forbiddenDescription_ += ", ";
            forbiddenDescription_ += quoted(c);
        }
        hasForbidden_ = true;
        return 0;
    });
}
