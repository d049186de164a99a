#ifndef SERVERS_ORK_TESTS_HISTORYDOUBLES_H
#define SERVERS_ORK_TESTS_HISTORYDOUBLES_H

#include "servers/ork/history/IHistoryQuerier.h"
#include "servers/ork/history/Querier.h"
#include "base/VorException.h"

// A session history whose largest "sessionId" is known; it may fail after
// raising the value as far as it got.
class ScriptedQuerier : public IHistoryQuerier {
public:
    ScriptedQuerier(uint32_t largest, int32_t failure) : largest_(largest), failure_(failure) {}
    int32_t getMaxVorUInt(const ACE_CString& column, uint32_t& value) override {
        asked = column.c_str();
        value = largest_;
        if (failure_ >= 0) return 0;
        vor::setLastError(new VorErrorInfo(failure_, "Querier:1", "", "", vor::ArgList{"history"}));
        return failure_;
    }
    int32_t getNextQueryResults(int32_t, ACE_CString&, int32_t&) override { return 0; }
    int32_t getProtocolVersion() override { return 0; }
    std::string asked;

private:
    uint32_t largest_;
    int32_t failure_;
};

// Installs a scripted history for the queries made while it lives.
class ScriptedHistory {
public:
    ScriptedHistory(uint32_t largest, int32_t failure = 0) {
        setHistoryQuerierMaker([this, largest, failure](const Ref<IHistoryConfig>&, const ACE_CString& query) {
            queries.push_back(query.c_str());
            return new ScriptedQuerier(largest, failure);
        });
    }
    ~ScriptedHistory() { setHistoryQuerierMaker(nullptr); }
    ScriptedHistory(const ScriptedHistory&) = delete;
    ScriptedHistory& operator=(const ScriptedHistory&) = delete;

    std::vector<std::string> queries;
};

#endif
