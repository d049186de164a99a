#include "SDK/tools/vorgen/BaseObject.h"

#include "SDK/tools/vorgen/BuildInfo.h"
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace vorgen {

void fillTemplateText(const std::string& source, const PlaceholderTable& table, VorFormattedStringBuilder& builder) {
    if (source.empty()) return;
    // A CR CR LF line end loses its first CR to a blank in the copied text.
    std::string text = source;
    size_t segmentStart = 0;
    size_t position = 0;
    while (position < text.size()) {
        char current = text[position];
        if (current == '@') {
            // The candidate ends two characters after the first "@" found two or more characters on.
            size_t closing = text.find('@', position + 2);
            if (closing != std::string::npos) {
                size_t end = std::min(closing + 2, text.size());
                auto found = table.find(text.substr(position, end - position));
                if (found != table.end()) {
                    builder.append(text.data() + segmentStart, static_cast<uint32_t>(position - segmentStart));
                    builder.append(found->second.data(), static_cast<uint32_t>(found->second.size()));
                    position = end;
                    segmentStart = end;
                    continue;
                }
            }
            ++position;
        } else if (current == '\r' && position + 2 < text.size() && text[position + 1] == '\r' &&
                   text[position + 2] == '\n') {
            text[position] = ' ';
            std::fputc('*', stdout);
            std::fflush(stdout);
            ++position;
        } else {
            ++position;
        }
    }
    builder.append(text.data() + segmentStart, static_cast<uint32_t>(text.size() - segmentStart));
}

BaseObject::BaseObject(const ACE_CString& className) : className_(className) {
    setPlaceholder("@@CLASS_NAME@@", className);
    setPlaceholder("@@VORGEN_VERSION@@", toolVersion());
    setPlaceholder("@@VORGEN_VERSION_NUM@@", toolVersionNumber());
    // The token's spelling is the one templates use.
    setPlaceholder("@@VORGEM_MACHINE_TYPE@@", machineType());
    setPlaceholder("@@VORGEN_COPYRIGHT_LINE1@@", noticeLine1());
    setPlaceholder("@@VORGEN_COPYRIGHT_LINE2@@", noticeLine2());
}

ACE_CString BaseObject::getFileName(int language, int index) { return withExtension(className_, language, index); }

ACE_CString BaseObject::withExtension(const ACE_CString& stem, int language, int index) {
    const char* extension = ".gen";
    switch (language) {
    case LANGUAGE_CPP: extension = index != 0 ? ".cpp" : ".h"; break;
    case LANGUAGE_CSHARP: extension = ".cs"; break;
    case LANGUAGE_JAVA: extension = ".java"; break;
    default: break;
    }
    return stem + extension;
}

void BaseObject::setNamespace(const ACE_CString& text) { namespace_ = text; }

void BaseObject::generateJava(int, int, VorFormattedStringBuilder&) {
    appendPlaceholder("@@ADDITIONAL_IMPORTS@@", "");
    if (namespace_.length() > 0) {
        setPlaceholder("@@NAMESPACE@@", ACE_CString("package ") + namespace_ + ";");
        appendPlaceholder("@@ADDITIONAL_IMPORTS@@", "\n");
    } else {
        setPlaceholder("@@NAMESPACE@@", "\n");
    }
}

void BaseObject::stampTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {0};
    asctime_r(&local, text);
    std::string stamp(text);
    if (!stamp.empty()) stamp.pop_back();  // asctime's line end
    setPlaceholder("@@VORGEN_TIMESTAMP@@", stamp.c_str());
}

void BaseObject::fillTemplate(const ACE_CString& text, VorFormattedStringBuilder& builder) const {
    fillTemplateText(std::string(text.c_str(), text.length()), placeholders_, builder);
}

ACE_CString BaseObject::getPlaceholder(const char* token) const {
    auto found = placeholders_.find(token);
    return found == placeholders_.end() ? ACE_CString() : ACE_CString(found->second.c_str());
}

void BaseObject::setPlaceholder(const char* token, const ACE_CString& value) {
    placeholders_[token] = std::string(value.c_str(), value.length());
}

void BaseObject::appendPlaceholder(const char* token, const ACE_CString& value) {
    placeholders_[token].append(value.c_str(), value.length());
}

}  // namespace vorgen
