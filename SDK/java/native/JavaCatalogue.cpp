#include "SDK/java/native/JavaCatalogue.h"

#include "base/KeloI18n.h"
#include "base/VorException.h"

#include <atomic>
#include <memory>

namespace kelojni {

namespace {
std::atomic<bool> unavailableForTests{false};
}

std::string catalogueText(int32_t code, const std::vector<std::string>& args, const char* fallback) {
    if (!unavailableForTests) {
        KeloI18n* catalogue = KeloI18n::instance();
        catalogue->init(0, nullptr);
        vor::ArgList list;
        for (const std::string& arg : args) list.push_back(ACE_CString(arg.c_str()));
        ACE_CString text;
        if (catalogue->i18n(code & 0xFFFFFF, list, text) >= 0) return std::string(text.c_str(), text.length());
        // The failed lookup's own error is of no use to the caller.
        std::unique_ptr<IVorErrorInfo> dropped(vor::takeLastError());
    }
    return fallback;
}

void setCatalogueUnavailable(bool unavailable) { unavailableForTests = unavailable; }

}  // namespace kelojni
