#include "solo/agent/commands/Command.h"

#include "solo/agent/support/AgentMessages.h"
#include "base/KeloI18n.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdlib>

namespace {
VOR_LOGGER(commandLogger, "agent.Command")

const char* const ANK_TOP = "${ANK_TOP}";
const char* const MACHINE_TYPE = "ANK_MACHINE_TYPE";
const int MAX_REFERENCES = 2;
}  // namespace

bool Command::getMachineType(const ACE_CString& name, ACE_CString& value) {
    if (name == MACHINE_TYPE) {
        const char* binaryType = std::getenv("BINARY_TYPE");
        if (!binaryType || !*binaryType) {
            LOG4CXX_ERROR(commandLogger(), vor::messageText(agent_msg::NO_BINARY_TYPE).c_str());
            value.clear();
            return false;
        }
        value = binaryType;
        return true;
    }
    value = m_keloHome;
    return true;
}

bool Command::stripKeloFromCommand(const ACE_CString& in, ACE_CString& out) {
    out = in;
    size_t top = in.find(ANK_TOP);
    if (top == ACE_CString::npos) return false;
    size_t kelo = in.find("kelo", top + 1);
    if (kelo == ACE_CString::npos) return false;
    out = in.substring(0, kelo);
    if (kelo + 5 < in.length()) out += in.substring(kelo + 5);
    return true;
}

bool Command::substituteVariables(const ACE_CString& in, ACE_CString& out, std::vector<ACE_CString>& unresolved) {
    out = in;
    size_t from = 0;
    for (int looked = 0; looked < MAX_REFERENCES; ++looked) {
        size_t start = out.find("${", from);
        if (start == ACE_CString::npos) break;
        size_t end = out.find('}', start + 2);
        if (end == ACE_CString::npos) break;
        ACE_CString name = out.substring(start + 2, end - start - 2);
        if (name != MACHINE_TYPE) {
            ACE_CString value;
            if (!getMachineType(name, value)) {
                unresolved.push_back(name);
                value = "${" + name + "}";
            }
            ACE_CString rest = end + 1 < out.length() ? out.substring(end + 1) : ACE_CString();
            out = out.substring(0, start) + value + rest;
        }
        from = start + 1;
    }
    return unresolved.empty();
}
