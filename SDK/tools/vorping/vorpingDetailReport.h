#ifndef SDK_TOOLS_VORPING_VORPINGDETAILREPORT_H
#define SDK_TOOLS_VORPING_VORPINGDETAILREPORT_H

#include "SDK/tools/vorping/TaskResultRecord.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The per-task lines of the diagnostic client's screen. They leave the
// stream left-adjusted and fixed-point.

// "Task Details:", and the column headings when details are shown.
void printDetailHeader(std::ostream& out, const std::string& testType, bool showDetails);
// One row of the task-overhead test: the host whole.
void printTaskOverheadRow(std::ostream& out, const vorping::TaskResultRecord& record);
// One row per record of a complete-workload or efficiency run: hosts cut to 12.
void printTaskDetails(std::ostream& out, std::vector<vorping::TaskResultRecord> records);

// The local time as "YYYY-MM-DD-hhmmss", the summary file name's suffix.
std::string makeDateStamp();

// The report line of a result whose task number has no send time.
std::string taskNumberOutsideText(int32_t taskId, int32_t tasks);

#endif
