/*
 * Answers queries over the history of one table. createHistoryQuerier cuts the table and the
 * filter out of the query text; the Querier then pulls records from retriever_, tests them with
 * filter_ and collects the matches in formatter_. The reading position lives in retriever_ and
 * moves only forward, so each call goes on where the one before stopped. getMaxVorUInt uses the
 * same position, and the records it reads are gone for later queries on that object.
 */
#include "servers/ork/history/Querier.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HistoryErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorStringTokenizer.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

VOR_LOGGER_REF(querierLogger, "DataHistory.HistoryQuerier.Querier")

const uint32_t RESULT_CHUNK_SIZE = 131072;
const int32_t FILTER_MODE = 3;

std::mutex makerLock;
// A static inside the function is built on first use, so a maker can be installed during static
// initialization too.
HistoryQuerierMaker& installedMaker() {
    static HistoryQuerierMaker maker;
    return maker;
}

// Traces " enter" and " exit" of an operation at DEBUG level.
class Trace {
public:
    // Keeps only the pointer, so the name has to outlive the object; the callers pass string
    // literals.
    explicit Trace(const char* operation) : operation_(operation) {
        LOG4CXX_DEBUG(querierLogger(), operation_ << " enter");
    }
    // Runs during stack unwinding as well, so an operation left by an exception still traces its
    // exit.
    ~Trace() { LOG4CXX_DEBUG(querierLogger(), operation_ << " exit"); }

private:
    const char* operation_;
};

}  // namespace

IHistoryQuerier* createHistoryQuerier(const ACE_CString&, const Ref<IHistoryConfig>& settings,
                                      const ACE_CString& query) {
    // Copied under the lock but called outside it, so a maker may itself install another one
    // without deadlock.
    HistoryQuerierMaker maker;
    {
        std::lock_guard<std::mutex> guard(makerLock);
        maker = installedMaker();
    }
    if (maker) return maker(settings, query);

    const std::string text(query.c_str(), query.length());
    VorStringTokenizer words(text);
    // In "select * from task where id = 5" the first three words are skipped, "task" is the table,
    // "where" the keyword and " id = 5" the filter.
    for (int skipped = 0; skipped < 3; ++skipped) words.nextToken();
    const std::string table = words.nextToken();
    const std::string keyword = words.nextToken();
    std::string filter;
    // The filter is cut from the raw text, not joined from tokens, so its spacing and quotes
    // survive. Without a fifth word it stays empty.
    const std::string::size_type at = keyword.empty() ? std::string::npos : text.find(keyword);
    if (at != std::string::npos) filter = text.substr(at + keyword.size());
    return new Querier(settings, table.c_str(), filter.c_str());
}

// An empty maker brings back the built-in Querier. Queriers already made are not affected.
void setHistoryQuerierMaker(HistoryQuerierMaker maker) {
    std::lock_guard<std::mutex> guard(makerLock);
    installedMaker() = std::move(maker);
}

Querier::Querier(const Ref<IHistoryConfig>& settings, const ACE_CString& table, const ACE_CString& filterText)
    : table_(table), formatter_(RESULT_CHUNK_SIZE) {
    Trace trace("Querier::Querier");
    if (settings)
        retriever_.reset(new CsvRecordRetriever(settings->getPath().c_str(), settings->getApplicationName().c_str(),
                                                table_.c_str(), settings->getDelimiter()));
    else
        retriever_.reset(new CsvRecordRetriever("", "", table_.c_str(), ','));
    // Without filter text filter_ stays null, and such an object serves getMaxVorUInt only.
    if (filterText.length() > 0) {
        filter_.reset(createFilter(FILTER_MODE));
        if (!filter_) throw std::bad_alloc();
        try {
            filter_->compile(filterText.c_str());
        } catch (const CVorFilterErrorInfo& failure) {
            // Turns the filter library's own exception into the common error form and adds the
            // text that did not compile.
            vor::throwError(history::FILTER_NOT_COMPILED, "", vor::location("Querier", __LINE__),
                            {failure.getMessage().c_str(), filterText});
        }
    }
    formatter_.setItemTag("item");
}

Querier::~Querier() { Trace trace("Querier::~Querier"); }

void Querier::fetchColumns() {
    // Without a header there is no version to look up; columns_ stays null and readRecord reports
    // the end.
    if (!retriever_->isHeaderRead()) return;
    // atoi gives 0 for text that is not a number, and the schema lookup below throws for 0 as for
    // any version it does not know.
    protocolVersion_ = std::atoi(retriever_->getProtocolVersion().c_str());
    const HistorySchema* schema = HistorySchema::instance();
    const HistorySchema::ColumnList& columns = schema->getColumns(table_, protocolVersion_);
    formatter_.setFileColumns(columns);
    formatter_.setOutputColumns(schema->getQueryColumns(table_, protocolVersion_));
    // Set last, so a lookup that throws leaves it null and the next read tries again. The list
    // belongs to the process-wide schema, which outlives this object.
    columns_ = &columns;
}

Querier::Read Querier::readRecord(HistoryFields& record) {
    // Has to come before fetchColumns, which relies on the header having been read.
    retriever_->getNextRecord(record);
    if (!columns_) fetchColumns();
    if (!columns_) return Read::End;
    // Where 20 columns are expected, 20 fields are used. 7 fields are skipped if the line was cut
    // off at the end of its file, and otherwise end the reading, as an empty record does.
    if (record.size() == columns_->size()) return Read::Use;
    // A torn last line (a writer stopped mid-line) must not hide the older
    // files: their records still count, for the session id recovery above all.
    if (!record.empty() && retriever_->endedUnterminated()) {
        LOG4CXX_WARN(querierLogger(), "Querier: skipped the unterminated last line of the history file "
                                   << retriever_->currentPath() << ": " << record.size() << " fields where "
                                   << columns_->size() << " were expected");
        return Read::Skip;
    }
    return Read::End;
}

int32_t Querier::getNextQueryResults(bool all, int32_t maxCount, ACE_CString& text, int32_t& count) {
    Trace trace("Querier::getNextQueryResults(4 args)");
    if (!filter_) return 0;
    count = 0;
    formatter_.clear();
    for (bool last = false; !last;) {
        HistoryFields record;
        const Read read = readRecord(record);
        if (read == Read::Skip) continue;
        if (read == Read::End) break;
        // Indexing columns_ by the record's position is valid because Read::Use guarantees equal
        // sizes.
        for (size_t i = 0; i < record.size(); ++i) filter_->setString((*columns_)[i].c_str(), record[i].c_str());
        filter_->setNumber("sessionTag", 0);
        filter_->setNumber("taskTag", 0);
        if (!filter_->evaluate()) continue;
        const std::string orkVersion = retriever_->getOrkVersion();
        const std::string protocolVersion = retriever_->getProtocolVersion();
        // Versions "4.0.0" and "3" take the versioned form; "3.1" with any protocol, or protocol
        // "1" with any version, takes the plain one.
        if (orkVersion != "3.1" && protocolVersion != "1")
            formatter_.formatVersionedRecord(record, orkVersion, protocolVersion);
        else
            formatter_.formatRecord(record);
        ++count;
        // With maxCount 2 the loop stops right after the second match without reading further, so
        // the next call begins at the record behind it.
        if (!all && maxCount > 0 && count >= maxCount) last = true;
    }
    // The text is assigned only here, so an exception part way leaves the caller's text as it was,
    // while count already holds the matches so far.
    const std::unique_ptr<char[]> result = formatter_.getResult();
    text = result ? result.get() : "";
    return 0;
}

int32_t Querier::getQueryResults(ACE_CString& text, int32_t& count) {
    Trace trace("Querier::getQueryResults");
    // The four-argument form may throw; the guard turns that into a negative code, because the
    // interface promises that no operation throws.
    const int32_t result =
        vor::runGuarded("Querier", __LINE__, [&]() { return getNextQueryResults(true, 0, text, count); });
    if (result < 0) vor::logLastError(querierLogger(), log4cxx::Level::getError());
    return result;
}

int32_t Querier::getNextQueryResults(int32_t maxCount, ACE_CString& text, int32_t& count) {
    Trace trace("Querier::getNextQueryResults(3 args)");
    const int32_t result =
        vor::runGuarded("Querier", __LINE__, [&]() { return getNextQueryResults(false, maxCount, text, count); });
    if (result < 0) vor::logLastError(querierLogger(), log4cxx::Level::getError());
    return result;
}

int32_t Querier::getMaxVorUInt(const ACE_CString& column, uint32_t& value) {
    Trace trace("Querier::getMaxVorUInt");
    value = 0;
    // A failure is returned but not logged here, unlike in the two query operations.
    return vor::runGuarded("Querier", __LINE__, [&]() -> int32_t {
        for (;;) {
            HistoryFields record;
            const Read read = readRecord(record);
            if (read == Read::Skip) continue;
            if (read == Read::End) return 0;
            for (size_t i = 0; i < record.size(); ++i) {
                // A column the table does not have matches nowhere, so the result is 0 with a
                // return code of 0.
                if ((*columns_)[i] != column) continue;
                const uint32_t found = toUnsigned(record[i].c_str());
                // Values 7, 12 and 9 leave 12.
                if (found > value) value = found;
            }
        }
    });
}
