#ifndef VORGEN_BASEOBJECT_H
#define VORGEN_BASEOBJECT_H

#include <ace/SString.h>

#include <map>
#include <string>

class VorFormattedStringBuilder;

namespace vorgen {

// Placeholder token -> value; lookups match the whole token exactly.
using PlaceholderTable = std::map<std::string, std::string>;

// Copies text into the builder with every token of the table replaced by its
// value. A CR followed by CR LF loses its first CR to a blank, and one "*" is
// printed on standard output for each such line end.
void fillTemplateText(const std::string& text, const PlaceholderTable& table, VorFormattedStringBuilder& builder);

// The base of every generator: the generated class's name, its namespace
// (the Java package) and the placeholders its templates are filled from.
class BaseObject {
public:
    explicit BaseObject(const ACE_CString& className);
    virtual ~BaseObject() = default;
    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;

    // Class name + ".h" (C++, index 0), ".cpp" (C++, other index), ".cs", ".java", else ".gen".
    virtual ACE_CString getFileName(int language, int index);
    virtual void setNamespace(const ACE_CString& text);
    // The base body only prepares "@@NAMESPACE@@" and "@@ADDITIONAL_IMPORTS@@".
    virtual void generateJava(int language, int index, VorFormattedStringBuilder& builder);

    // Stores the local time of generation as "@@VORGEN_TIMESTAMP@@".
    void stampTime();
    void fillTemplate(const ACE_CString& text, VorFormattedStringBuilder& builder) const;

    const ACE_CString& getClassName() const { return className_; }
    const ACE_CString& getNamespace() const { return namespace_; }
    // The value of a token, empty when the table lacks it.
    ACE_CString getPlaceholder(const char* token) const;

protected:
    // stem + the extension the base getFileName gives for language and index.
    static ACE_CString withExtension(const ACE_CString& stem, int language, int index);
    void setPlaceholder(const char* token, const ACE_CString& value);
    void appendPlaceholder(const char* token, const ACE_CString& value);

private:
    ACE_CString className_;
    ACE_CString namespace_;
    PlaceholderTable placeholders_;
};

}  // namespace vorgen

#endif
