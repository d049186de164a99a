#include "servers/lum/admin/commands/LumMsgSchemaConvertor.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HistorySchema.h"
#include "base/VorException.h"
#include "common/text/VorStringBuilder.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <memory>

namespace {
VOR_LOGGER(lumMsgSchemaConvertorLogger, "lum.adminManager.LumMsgSchemaConvertor")

const char* const CONSTRUCTOR = "LumMsgSchemaConvertor::LumMsgSchemaConvertor()";
const uint32_t FIRST_CHUNK = 131072;
const ACE_CString VERSION_OPEN = "<orkVersion>";
const ACE_CString VERSION_CLOSE = "</protocolVersion>";
const ACE_CString ITEM_CLOSE = "</item>";
const ACE_CString VERSION_FIELDS = "<orkVersion>3.1</orkVersion><protocolVersion>1</protocolVersion>";

bool startsAt(const ACE_CString& text, size_t at, const ACE_CString& tag) {
    return at + tag.length() <= text.length() && std::equal(tag.c_str(), tag.c_str() + tag.length(), text.c_str() + at);
}

// Rebuilds the text in a builder of the convertor's chunk size.
class Rebuilt {
public:
    Rebuilt() { builder_.reserve(FIRST_CHUNK); }
    void append(const char* bytes, size_t length) { builder_.append(bytes, static_cast<uint32_t>(length)); }
    void append(char c) { builder_.append(c); }
    void append(const ACE_CString& text) { append(text.c_str(), text.length()); }
    ACE_CString text() const {
        std::unique_ptr<char[]> bytes(builder_.detach());
        return bytes ? ACE_CString(bytes.get(), builder_.length()) : ACE_CString();
    }

private:
    VorStringBuilder builder_;
};

// Drops every stretch from the opening tag (one that ends before the end of
// the text) through the next closing tag, and what follows it up to the next
// '<'. Without a closing tag the rest of the text goes.
ACE_CString removeStretches(const ACE_CString& text, const ACE_CString& open, const ACE_CString& close) {
    Rebuilt out;
    const size_t length = text.length();
    const char* bytes = text.c_str();
    size_t at = 0;
    while (at < length) {
        if (bytes[at] == '<' && at + open.length() < length && startsAt(text, at, open)) {
            const size_t closing = text.find(close, at + open.length());
            if (closing == ACE_CString::npos) break;
            const size_t next = text.find('<', closing + close.length());
            at = next == ACE_CString::npos ? length : next;
            continue;
        }
        out.append(bytes[at++]);
    }
    return out.text();
}

// Copies the text with `insertion` after every `tag` that is found at a "</"
// and ends before the end of the text; `insertBefore` puts it in front instead.
ACE_CString insertAtTag(const ACE_CString& text, const ACE_CString& tag, const ACE_CString& insertion,
                        bool insertBefore) {
    Rebuilt out;
    const size_t length = text.length();
    const char* bytes = text.c_str();
    size_t at = 0;
    while (at < length) {
        if (bytes[at] == '<' && at + 1 < length && bytes[at + 1] == '/' && at + tag.length() < length &&
            startsAt(text, at, tag)) {
            if (insertBefore) out.append(insertion);
            out.append(tag);
            if (!insertBefore) out.append(insertion);
            at += tag.length();
            continue;
        }
        out.append(bytes[at++]);
    }
    return out.text();
}

}  // namespace

const ACE_CString LumMsgSchemaConvertor::SESSION = "session";
const ACE_CString LumMsgSchemaConvertor::TASK = "task";

LumMsgSchemaConvertor::LumMsgSchemaConvertor(const ACE_CString& name, int32_t toVersion, int32_t fromVersion)
    : m_name(name), toVersion(toVersion), fromVersion(fromVersion) {
    LOG4CXX_DEBUG(lumMsgSchemaConvertorLogger(), CONSTRUCTOR << ": " << "The toVersion is " << toVersion);
    LOG4CXX_DEBUG(lumMsgSchemaConvertorLogger(), CONSTRUCTOR << ": " << "The fromVersion is " << fromVersion);
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        const HistorySchema* schema = HistorySchema::instance();
        const std::vector<ACE_CString>& requested = schema->getQueryColumns(m_name, toVersion);
        const std::vector<ACE_CString>& records = schema->getQueryColumns(m_name, fromVersion);
        findDiffList(requested, records, m_removeList);
        LOG4CXX_DEBUG(lumMsgSchemaConvertorLogger(), CONSTRUCTOR << ": " << "The m_removeList.size() is " << m_removeList.size());
        findDiffList(records, requested, m_addList);
        LOG4CXX_DEBUG(lumMsgSchemaConvertorLogger(), CONSTRUCTOR << ": " << "The m_addList.size() is " << m_addList.size());
        return 0;
    });
    // Records of a version never learned (0) are expected: debug only.
    if (result < 0)
        vor::logLastError(lumMsgSchemaConvertorLogger(), fromVersion != 0 ? log4cxx::Level::getWarn() : log4cxx::Level::getDebug());
}

void LumMsgSchemaConvertor::findDiffList(const std::vector<ACE_CString>& known,
                                         const std::vector<ACE_CString>& walked, DiffList& diff) {
    auto isKnown = [&](const ACE_CString& field) { return std::find(known.begin(), known.end(), field) != known.end(); };
    size_t at = 0;
    while (true) {
        const size_t start = at;
        DiffEntry entry;
        for (; at < walked.size() && !isKnown(walked[at]); ++at) {
            LOG4CXX_DEBUG(lumMsgSchemaConvertorLogger(), "LumMsgSchemaConvertor::findDiffList()" << ": " << "The different field is "
                                                                            << walked[at]);
            entry.fields.push_back(walked[at]);
        }
        // A run at the very start has no anchor; the schema's lists never
        // give one, and such a run is left out.
        if (!entry.fields.empty() && start > 0) {
            entry.anchor = walked[start - 1];
            LOG4CXX_DEBUG(lumMsgSchemaConvertorLogger(), "LumMsgSchemaConvertor::findDiffList()"
                                        << ": " << "Add to the different list, the addindex is " << entry.anchor);
            diff.push_back(entry);
        }
        if (at >= walked.size()) return;
        ++at;
    }
}

int32_t LumMsgSchemaConvertor::ConvertedMsg(ACE_CString& out, const ACE_CString& in) {
    Rebuilt copy;
    copy.append(in);
    ACE_CString text = copy.text();
    for (const DiffEntry& entry : m_removeList)
        text = removeStretches(text, "<" + entry.fields.front() + ">", "</" + entry.fields.back() + ">");
    if (toVersion == 1) {
        LOG4CXX_DEBUG(lumMsgSchemaConvertorLogger(), "LumMsgSchemaConvertor::ConvertedMsg()"
                                    << ": " << "Remove the version fields in the return message.");
        text = removeStretches(text, VERSION_OPEN, VERSION_CLOSE);
    }
    if (!m_addList.empty()) {
        // Both record kinds have defaults; the catch only keeps this call
        // from failing and from touching the thread's last error.
        HistorySchema::DefaultValueMap defaults;
        try {
            defaults = HistorySchema::instance()->getDefaultValues(m_name);
        } catch (VorException* e) {
            delete e->getErrorInfo();
            delete e;
        }
        for (const DiffEntry& entry : m_addList) {
            ACE_CString insertion;
            for (const ACE_CString& field : entry.fields) {
                const auto value = defaults.find(field);
                insertion += "\n<" + field + ">" + (value != defaults.end() ? value->second : ACE_CString()) + "</" +
                             field + ">";
            }
            text = insertAtTag(text, "</" + entry.anchor + ">", insertion, false);
        }
    }
    if (toVersion != 1 && fromVersion == 1) text = insertAtTag(text, ITEM_CLOSE, VERSION_FIELDS, true);
    out = text;
    return 0;
}
