#ifndef SDK_BASE_BASENAMEDATTRIBUTES_H
#define SDK_BASE_BASENAMEDATTRIBUTES_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/INamedAttributes.h"

#include <map>
#include <string>
#include <vector>

namespace kelo {

// The API's named-attribute set, made through CreateInstance (or
// keloAllocateNamedAttributes) empty. It holds only names and values the
// configuration accepted; a set whose value the validator refuses leaves
// the set unchanged, except that setInt64Attribute removes the name first.
// The map is guarded by the object lock.
class BaseNamedAttributes : public BaseObjectRoot, public INamedAttributes {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseNamedAttributes";

    BaseNamedAttributes() { setInitialized(true); }
    int32_t QueryInterface(const char* iid, void** out) override;

    int32_t setStringAttribute(const char* name, const char* value) override;
    int32_t reserved1(void* first, void* second) override;
    int32_t setInt64Attribute(const char* name, int64_t value) override;
    int32_t reserved2(void* first, void* second, void* third) override;
    int32_t reserved3(void* first, void* second, void* third) override;

    // Appends every name to names and its value to values, in ascending
    // name order (octet by octet). Raises its failures.
    void exportAttributes(std::vector<std::string>& names, std::vector<std::string>& values);

protected:
    ~BaseNamedAttributes() override = default;

private:
    [[noreturn]] void notImplemented(long line);
    void store(const char* traceName, const char* name, const std::string& value);
    void remove(const char* name);

    std::map<std::string, std::string> attributes_;
};

}  // namespace kelo

#endif
