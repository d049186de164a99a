#include "Querier.h"

#include "HistoryErrors.h"
#include "VorException.h"

#include <mutex>
#include <sstream>
#include <string>

namespace {

std::mutex makerLock;
HistoryQuerierMaker& installedMaker() {
    static HistoryQuerierMaker maker;
    return maker;
}

// The fourth blank-separated word of "SELECT * FROM <table> ...".
ACE_CString tableOf(const ACE_CString& query) {
    std::istringstream words(query.c_str());
    std::string word;
    int read = 0;
    while (read < 4 && words >> word) ++read;
    return ACE_CString(read == 4 ? word.c_str() : "");
}

}  // namespace

IHistoryQuerier* createHistoryQuerier(const ACE_CString&, const Ref<IHistoryConfig>& settings,
                                      const ACE_CString& query) {
    HistoryQuerierMaker maker;
    {
        std::lock_guard<std::mutex> guard(makerLock);
        maker = installedMaker();
    }
    if (maker) return maker(settings, query);
    return new Querier(settings, tableOf(query));
}

void setHistoryQuerierMaker(HistoryQuerierMaker maker) {
    std::lock_guard<std::mutex> guard(makerLock);
    installedMaker() = std::move(maker);
}

Querier::Querier(const Ref<IHistoryConfig>& settings, const ACE_CString& tableName) {
    if (settings) fileName_ = settings->getPath() + "/" + settings->getApplicationName() + ".";
    fileName_ += tableName;
}

int32_t Querier::getMaxVorUInt(const ACE_CString&, uint32_t& value) {
    value = 0;
    return VOR_GUARDED([&]() -> int32_t {
        vor::throwError(HISTORY_FILE_NOT_FOUND, "", VOR_LOCATION, {fileName_});
    });
}
