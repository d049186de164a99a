#ifndef SERVERS_ORK_HISTORY_QUERIER_H
#define SERVERS_ORK_HISTORY_QUERIER_H

#include "servers/ork/history/CsvRecordRetriever.h"
#include "servers/ork/history/HistorySchema.h"
#include "profile/IHistoryConfig.h"
#include "servers/ork/history/IHistoryQuerier.h"
#include "common/filter/IVorFilter.h"
#include "servers/ork/history/QueryResultFormatter.h"

#include <ace/SString.h>

#include <functional>
#include <memory>

// Makes the querier of a query text "SELECT * FROM <table> [WHERE <filter>]"
// over the application's history settings: the fourth word names the table,
// the fifth is the filter keyword and the filter is all that follows the
// keyword's first occurrence. The first argument is not used. Throws
// 0x8d00ea69 (the filter's message, the filter text) when the filter does
// not compile. The caller holds the result in a Ref.
IHistoryQuerier* createHistoryQuerier(const ACE_CString& unused, const Ref<IHistoryConfig>& settings,
                                      const ACE_CString& query);
inline IHistoryQuerier* createHistoryQuerier(const Ref<IHistoryConfig>& settings, const ACE_CString& query) {
    return createHistoryQuerier("", settings, query);
}

// Tests install their own querier maker; null brings back the built-in one.
typedef std::function<IHistoryQuerier*(const Ref<IHistoryConfig>& settings, const ACE_CString& query)>
    HistoryQuerierMaker;
void setHistoryQuerierMaker(HistoryQuerierMaker maker);

// The built-in querier: reads the table's history files (live file first,
// then the rolled files newest first) against the column list of the first
// file read. A line with a wrong number of fields ends a query; only the
// torn last line of a file (a writer stopped mid-line) is skipped, with a
// WARN line naming the file. Without settings there is no file to read.
// Used by the one thread that made it.
class Querier : public IHistoryQuerier {
public:
    Querier(const Ref<IHistoryConfig>& settings, const ACE_CString& table, const ACE_CString& filterText = "");
    ~Querier() override;

    int32_t getQueryResults(ACE_CString& text, int32_t& count) override;
    int32_t getNextQueryResults(int32_t maxCount, ACE_CString& text, int32_t& count) override;
    int32_t getMaxVorUInt(const ACE_CString& column, uint32_t& value) override;
    int32_t getProtocolVersion() override { return protocolVersion_; }

private:
    enum class Read { Use, Skip, End };
    struct FilterRelease {
        void operator()(IVorFilter* filter) const {
            if (filter) filter->release();
        }
    };

    // The query loop; each call's text holds only that call's items.
    int32_t getNextQueryResults(bool all, int32_t maxCount, ACE_CString& text, int32_t& count);
    // Reads the next record and says whether it is one of the table's rows.
    Read readRecord(HistoryFields& record);
    void fetchColumns();

    ACE_CString table_;
    const HistorySchema::ColumnList* columns_ = nullptr;
    QueryResultFormatter formatter_;
    std::unique_ptr<CsvRecordRetriever> retriever_;
    std::unique_ptr<IVorFilter, FilterRelease> filter_;
    int32_t protocolVersion_ = 0;
};

#endif
