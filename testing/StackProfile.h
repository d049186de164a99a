#ifndef TESTING_STACKPROFILE_H
#define TESTING_STACKPROFILE_H

#include <string>

namespace testing_util {

// A one-service application profile for the tests through the stack: the
// consumer "/<application>", one session type (task and session retry
// limits 1, not recoverable, no history) and the default service
// "<application>service" with the start command, working in
// ${KELO_HOME}/work. The start command goes in as it is: no quote in it.
inline std::string oneServiceProfile(const std::string& application, const std::string& sessionType,
                                     const std::string& startCommand) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Profile version=\"4.0\">\n"
           "  <Consumer applicationName=\"" +
           application + "\" consumerId=\"/" + application +
           "\" policy=\"R_Proportion\"\n"
           "            taskHighWaterMark=\"1.0\" taskLowWaterMark=\"0.0\" numOfPreloadedServices=\"1\"\n"
           "            applicationLingerTime=\"5\" resourceBalanceInterval=\"5\" sessionSchedulingInterval=\"500\"/>\n"
           "  <KELO version=\"4.0\">\n"
           "    <TEP startUpTimeout=\"120\">\n"
           "      <osTypes><osType name=\"Linux64\"/></osTypes>\n"
           "    </TEP>\n"
           "    <ORK resourceGroupName=\"ManagementHosts\"/>\n"
           "  </KELO>\n"
           "  <SessionTypes>\n"
           "    <Type name=\"" +
           sessionType +
           "\" priority=\"1\" recoverable=\"false\" taskRetryLimit=\"1\" sessionRetryLimit=\"1\"\n"
           "          persistSessionHistory=\"none\" persistTaskHistory=\"none\"/>\n"
           "  </SessionTypes>\n"
           "  <Service name=\"" +
           application +
           "service\" default=\"true\">\n"
           "    <osTypes>\n"
           "      <osType name=\"Linux64\" startCmd=\"" +
           startCommand +
           "\" workDir=\"${KELO_HOME}/work\"/>\n"
           "    </osTypes>\n"
           "  </Service>\n"
           "</Profile>\n";
}

}  // namespace testing_util

#endif
