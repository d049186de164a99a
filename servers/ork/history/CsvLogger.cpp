#include "servers/ork/history/CsvLogger.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HistoryErrors.h"
#include "base/VorException.h"
#include "common/text/VorStringBuilder.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <mutex>

namespace {

VOR_LOGGER_REF(csvLoggerLogger, "DataHistory.HistoryLogger.CsvLogger")

std::mutex loggerMakerLock;
HistoryLoggerMaker& installedLoggerMaker() {
    static HistoryLoggerMaker maker;
    return maker;
}

// A write retried every second on a full disk fails the same way each time:
// the writers' failures are told once, then at a bounded rate with a count.
RepeatPace& repeatedFailures() {
    static RepeatPace pace;
    return pace;
}

// The operation's trace and catch rule: every failure is logged at ERROR
// level, kept as the thread's last error and returned as its code.
template <class Body>
int32_t traced(const char* operation, long line, Body&& body) {
    LOG4CXX_DEBUG(csvLoggerLogger(), "CsvLogger::" << operation << " enter");
    const int32_t result = vor::runGuarded("CsvLogger", line, [&]() -> int32_t {
        body();
        return 0;
    });
    if (result < 0) vor::logLastError(csvLoggerLogger(), log4cxx::Level::getError(), repeatedFailures());
    LOG4CXX_DEBUG(csvLoggerLogger(), "CsvLogger::" << operation << " exit");
    return result;
}

}  // namespace

IHistoryLogger* createHistoryLogger(const ACE_CString&) {
    HistoryLoggerMaker maker;
    {
        std::lock_guard<std::mutex> guard(loggerMakerLock);
        maker = installedLoggerMaker();
    }
    return maker ? maker() : new CsvLogger();
}

void setHistoryLoggerMaker(HistoryLoggerMaker maker) {
    std::lock_guard<std::mutex> guard(loggerMakerLock);
    installedLoggerMaker() = std::move(maker);
}

CsvLogger::~CsvLogger() = default;

int32_t CsvLogger::init(const Ref<IHistoryConfig>& settings, const ACE_CString& tableName,
                        const std::vector<ACE_CString>& columns) {
    return traced("init", __LINE__, [&] {
        settings_ = settings;
        tableName_ = tableName;
        // Kept first: a writer whose file writer is made later by reset needs them.
        columns_ = columns;
        makeWriter();
    });
}

void CsvLogger::makeWriter() {
    std::unique_ptr<IPerfLogger> writer(createPerfLogger(""));
    const IHistoryConfig& settings = *settings_;
    writer->logInitialize(settings.getPath(), settings.getApplicationName(), tableName_, settings.getDelimiter(),
                          *settings.getFileSwitchSize(), settings.getFileSwitchTime(), settings.getLastingPeriod(),
                          static_cast<int>(*settings.getPollFrequency()));
    delimiter_ = writer->getDelimiter();
    writer->startup();
    writer_ = std::move(writer);
}

void CsvLogger::noWriter(long line) const {
    ACE_CString livePath;
    if (settings_)
        livePath = settings_->getPath() + "/" + settings_->getApplicationName() + "_" + tableName_ + ".kelodb";
    vor::throwError(history::FILE_WRITE_FAILED, "", vor::location("CsvLogger", line), {livePath});
}

int32_t CsvLogger::fini() {
    return traced("fini", __LINE__, [&] {
        if (!writer_) return;
        writer_->cleanup();
        writer_.reset();
    });
}

int32_t CsvLogger::sync() {
    return traced("sync", __LINE__, [&] {
        if (!writer_) noWriter(__LINE__);
        writer_->sync();
    });
}

int32_t CsvLogger::reset() {
    return traced("reset", __LINE__, [&] {
        // A writer whose file writer could not be made tries again, so the
        // manager's retry recovers once the directory can be made.
        if (!writer_) {
            if (settings_) makeWriter();
            return;
        }
        writer_->reset();
    });
}

int32_t CsvLogger::log(const HistoryRecord& record) {
    return traced("log", __LINE__, [&] {
        if (!writer_) noWriter(__LINE__);
        writer_->writeLogEntry(lineOf(record, columns_, delimiter_));
    });
}

ACE_CString CsvLogger::lineOf(const HistoryRecord& record, const std::vector<ACE_CString>& columns, char delimiter) {
    VorStringBuilder line;
    line.reserve(1024);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) line.append(delimiter);
        const auto found = record.find(columns[i]);
        line.append('"');
        if (found != record.end()) {
            const ACE_CString& value = found->second;
            for (size_t at = 0; at < value.length(); ++at) {
                if (value[at] == '"') line.append('"');
                line.append(value[at]);
            }
        }
        line.append('"');
    }
    line.append('\n');
    std::unique_ptr<char[]> text(line.detach());
    return ACE_CString(text.get());
}
