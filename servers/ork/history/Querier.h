#ifndef SERVERS_ORK_HISTORY_QUERIER_H
#define SERVERS_ORK_HISTORY_QUERIER_H

#include "IHistoryConfig.h"
#include "IHistoryQuerier.h"

#include <ace/SString.h>

#include <functional>

// Makes the querier of a query text ("SELECT * FROM <table> [WHERE <filter>]")
// over the application's history settings. The first argument is not used.
// The caller holds the result in a Ref.
IHistoryQuerier* createHistoryQuerier(const ACE_CString& unused, const Ref<IHistoryConfig>& settings,
                                      const ACE_CString& query);

// Tests install their own querier maker; null brings back the built-in one.
typedef std::function<IHistoryQuerier*(const Ref<IHistoryConfig>& settings, const ACE_CString& query)>
    HistoryQuerierMaker;
void setHistoryQuerierMaker(HistoryQuerierMaker maker);

// The built-in querier. History files are not written yet, so it finds none:
// getMaxVorUInt fails with 0x8f013886 naming the table's file, and a
// records query finds no record.
class Querier : public IHistoryQuerier {
public:
    Querier(const Ref<IHistoryConfig>& settings, const ACE_CString& tableName);

    int32_t getMaxVorUInt(const ACE_CString& column, uint32_t& value) override;
    int32_t getNextQueryResults(int32_t, ACE_CString&, int32_t&) override { return 0; }
    int32_t getProtocolVersion() override { return 0; }

private:
    ACE_CString fileName_;
};

#endif
