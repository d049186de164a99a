#include "CLI_R/keloconsole/Charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace console {

namespace {

const int BAR_WIDTH = 160;
const int BAR_HEIGHT = 12;
const int CHART_WIDTH = 180;
const int CHART_HEIGHT = 40;

std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

std::string progressBar(const SessionRow& session) {
    struct Part {
        const char* kind;
        uint64_t count;
    };
    const Part parts[] = {{"done", session.doneTasks},
                          {"failed", session.failedTasks},
                          {"running", session.runningTasks},
                          {"pending", session.pendingTasks}};
    uint64_t total = 0;
    for (const Part& part : parts) total += part.count;
    std::ostringstream title;
    title << session.doneTasks << " done, " << session.failedTasks << " failed, " << session.runningTasks
          << " running, " << session.pendingTasks << " pending";
    std::ostringstream svg;
    svg << "<svg class=\"progress\" width=\"" << BAR_WIDTH << "\" height=\"" << BAR_HEIGHT << "\" role=\"img\" "
        << "aria-label=\"" << title.str() << "\"><title>" << title.str() << "</title>"
        << "<rect class=\"empty\" width=\"" << BAR_WIDTH << "\" height=\"" << BAR_HEIGHT << "\"/>";
    // Each part starts where the ones before it end, rounded, so that the
    // parts fill the bar exactly.
    uint64_t before = 0;
    for (const Part& part : parts) {
        if (total == 0 || part.count == 0) continue;
        const uint64_t start = before * BAR_WIDTH / total;
        before += part.count;
        const uint64_t end = before * BAR_WIDTH / total;
        svg << "<rect class=\"" << part.kind << "\" x=\"" << start << "\" width=\"" << end - start << "\" height=\""
            << BAR_HEIGHT << "\"/>";
    }
    svg << "</svg>";
    return svg.str();
}

std::string rateChart(const RateSeries& series, double spanSeconds) {
    const std::vector<RatePoint>& points = series.points;
    double peak = 0;
    for (const RatePoint& point : points) peak = std::max(peak, point.tasksPerSecond);
    const bool whole = series.coveredSeconds >= spanSeconds;
    const std::string covered = std::to_string(static_cast<int>(series.coveredSeconds));
    const std::string span = whole ? "over the last " + std::to_string(static_cast<int>(spanSeconds / 60)) + " minutes"
                                   : "over the last " + covered +
                                         " seconds only (the console counts while a user is logged on)";
    const std::string title = points.empty() ? "no tasks done per second yet"
                                             : "tasks done per second " + span + ", at most " + decimal(peak);
    std::ostringstream svg;
    svg << "<svg class=\"chart\" width=\"" << CHART_WIDTH << "\" height=\"" << CHART_HEIGHT << "\" role=\"img\" "
        << "aria-label=\"" << title << "\"><title>" << title << "</title>"
        << "<line class=\"axis\" x1=\"0\" y1=\"" << CHART_HEIGHT - 1 << "\" x2=\"" << CHART_WIDTH << "\" y2=\""
        << CHART_HEIGHT - 1 << "\"/>";
    if (!points.empty()) {
        svg << "<polyline class=\"rate\" points=\"";
        const double top = peak > 0 ? peak : 1;
        for (size_t i = 0; i < points.size(); ++i) {
            const double ago = std::min(std::max(points[i].secondsAgo, 0.0), spanSeconds);
            const double x = CHART_WIDTH * (1 - ago / spanSeconds);
            const double y = (CHART_HEIGHT - 2) * (1 - points[i].tasksPerSecond / top) + 1;
            svg << (i ? " " : "") << decimal(x) << "," << decimal(y);
        }
        svg << "\"/><text x=\"2\" y=\"10\">" << decimal(peak) << "/s</text>";
        // Where the looks begin, when later than the left edge.
        if (!whole)
            svg << "<text class=\"span\" x=\"" << CHART_WIDTH - 2 << "\" y=\"10\" text-anchor=\"end\">last " << covered
                << " s</text>";
    }
    svg << "</svg>";
    return svg.str();
}

}  // namespace console
