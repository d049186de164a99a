#ifndef PLATFORM_CONSOLE_CHARTS_H
#define PLATFORM_CONSOLE_CHARTS_H

#include "CLI_R/keloconsole/DirectorRecords.h"
#include "CLI_R/keloconsole/DoneRate.h"

#include <string>
#include <vector>

namespace console {

// Small inline SVG pictures the server draws, so that the pages need no
// script: their colours come from the style sheet's classes.

// A session's tasks as one bar: done, failed, running and pending, each
// as wide as its share, with the counts in its title.
std::string progressBar(const SessionRow& session);

// The tasks done per second over the span (the left edge is `spanSeconds`
// ago, the right edge now), scaled to the highest rate, which its title
// names with the time the looks cover: the whole span, or the seconds
// since the console began counting, shown on the chart too.
std::string rateChart(const RateSeries& series, double spanSeconds);

}  // namespace console

#endif
