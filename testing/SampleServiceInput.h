#ifndef TESTING_SAMPLESERVICEINPUT_H
#define TESTING_SAMPLESERVICEINPUT_H

#include <string>

namespace testing_util {

// A task input for the sample service (sampleservice/README.md) as the
// client library's output stream writes it: the command text, then, when
// given, the payload. The sample echoes these octets unchanged.
std::string sampleServiceInput(const std::string& command);
std::string sampleServiceInput(const std::string& command, const std::string& payload);

}  // namespace testing_util

#endif
