#include "SDK/tools/vorping/vorpingDetailReport.h"

#include "SDK/tools/vorping/vorpingClient.h"

#include <cstdio>
#include <ctime>
#include <iomanip>

void printDetailHeader(std::ostream& out, const std::string& testType, bool showDetails) {
    out << "Task Details:" << std::endl;
    if (!showDetails) {
        return;
    }
    out << std::left << std::fixed << std::setprecision(1) << std::setw(12) << "ComputeHost " << std::setw(7)
        << "SI-PID" << std::setw(7) << "TaskID" << std::setw(19) << "TaskProcessing(ms)";
    if (testType == kTestTaskOverhead) {
        out << std::setw(18) << "TaskRoundtrip(ms)" << std::setw(16) << "TaskOverhead(ms)";
    } else {
        out << std::setw(18) << "TaskRoundtrip(ms)";
    }
    out << std::endl;
}

void printTaskOverheadRow(std::ostream& out, const vorping::TaskResultRecord& record) {
    out << std::left << std::fixed << std::setprecision(3) << std::setw(12) << record.computeHost << std::setw(7)
        << record.servicePid << std::setw(7) << record.taskId << std::setw(19) << record.processingMs()
        << std::setw(18) << record.roundTripMs() << std::setw(15) << record.overheadMs() << std::endl;
}

void printTaskDetails(std::ostream& out, std::vector<vorping::TaskResultRecord> records) {
    out << std::left << std::fixed << std::setprecision(3);
    for (const vorping::TaskResultRecord& record : records) {
        out << std::setw(13) << record.computeHost.substr(0, 12) << std::setw(7) << record.servicePid
            << std::setw(7) << record.taskId << std::setw(19) << record.processingMs() << std::setw(18)
            << record.roundTripMs() << std::endl;
    }
}

std::string makeDateStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string taskNumberOutsideText(int32_t taskId, int32_t tasks) {
    return "Task failed: task number " + std::to_string(taskId) + " is outside 1 to " + std::to_string(tasks) + ".";
}
