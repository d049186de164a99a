#include "solo/agent/support/AgentOptions.h"

#include <cstdlib>
#include <getopt.h>
#include <string>
#include <unistd.h>

OptionsResult parseAgentOptions(int argc, char** argv, AgentSettings& settings, ACE_CString& error) {
    opterr = 0;
    optind = 0;  // a full restart of the parser
    int option;
    // The one long word: --help, as -h.
    const struct option longWords[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    // The leading ':' makes a missing value ':' and an unknown option '?'.
    while ((option = getopt_long(argc, argv, ":hVuxqes::w:l:c:U:t:", longWords, nullptr)) != -1) {
        switch (option) {
        case 'h':
            return OptionsResult::USAGE;
        case 'V':
            return OptionsResult::VERSION;
        case 'u':
            settings.printGuiUrl = true;
            break;
        case 'x':
            settings.launchLum = false;
            break;
        case 'q':
            settings.launchBax = false;
            break;
        case 'e':
            settings.launchGui = false;
            break;
        case 's':
            settings.stopMode = true;
            if (optarg) settings.stopScope = optarg;
            break;
        case 'w':
            settings.serviceWait = std::atoi(optarg);
            break;
        case 'l':
            settings.logPropertyFile = optarg;
            settings.logPropertyFileGiven = true;
            break;
        case 'c':
            settings.resourceFile = optarg;
            settings.resourceFileGiven = true;
            break;
        case 'U':
            settings.guiUrlToOpen = optarg;
            break;
        case 't':
            settings.guiWait = std::atoi(optarg);
            break;
        case ':':
            error = ACE_CString("option -") + static_cast<char>(optopt) + " needs a value";
            return OptionsResult::BAD_OPTION;
        default:
            if (optopt > 0 && optopt < 128)
                error = ACE_CString("unknown option -") + static_cast<char>(optopt);
            else if (optind > 0 && optind <= argc && std::string(argv[optind - 1]).rfind("--", 0) == 0)
                error = ACE_CString("unknown option ") + argv[optind - 1];  // a long word, named whole
            else
                error = "unknown option";
            return OptionsResult::BAD_OPTION;
        }
    }
    return OptionsResult::RUN;
}

ACE_CString usageText(const char* program) {
    ACE_CString p(program);
    ACE_CString text;
    text += "Usage: " + p + " [options]\n";
    text += "       " + p + " -h\n";
    text += "       " + p + " -V\n";
    text += "       " + p +
            " [-x] [-q] [-e] [-s] [slocal] [-c <rud_resource.conf>] [-w <wait_time>] [-l <log.property.file>]\n";
    text += "       " + p + " -u\n";
    text += "\n";
    text += "       options:\n";
    text += "       -x                      to skip LUM startup\n";
    text += "       -q                      to skip BAX startup\n";
    text += "       -e                      to skip WEBGUI startup\n";
    text += "       -s                      to stop all agents\n";
    text += "       -slocal                 to stop local agent\n";
    text += "       -c <rud_resource.conf>  Voralis Solo rud_resource.conf file\n";
    text += "       -w <wait_time>          seconds to wait for Voralis Solo Windows service to start before failing \n";
    text += "       -l <log.property.file>  specify log4j property file\n";
    text += "       -u                      get WEBGUI URL\n";
    text += "\n";
    return text;
}

ACE_CString versionText() { return ACE_CString("Voralis 4.0.0.100654, ") + __DATE__; }
