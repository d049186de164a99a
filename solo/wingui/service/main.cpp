// keloservice: the single-host stack as a service of the stand-in service
// manager, and its own registration.
#include "solo/wingui/service/ServiceLog.h"
#include "solo/wingui/service/ServiceModule.h"
#include "solo/wingui/service/ServiceNames.h"
#include "solo/wingui/service/ServiceRegistration.h"
#include "solo/wingui/service/UserMessage.h"

#include <strings.h>

#include <cstdlib>
#include <string>

using namespace keloservice;

// Exported for the agent library's use: forwards to the library's own.
extern "C" __attribute__((visibility("default"))) void isGUILocal(bool* guiLocal)
{
    ServiceModule& module = ServiceModule::instance();
    if (module.library.loaded())
        module.library.isGUILocal(guiLocal);
}

namespace {

const char* const kUsage = "Usage: keloservice -V -h -register -unregister";
const char* const kBanner = "Voralis Solo 4.0.0, built " __DATE__ "\nCopyright the Voralis Solo developers.";

bool is(const std::string& word, const char* name) { return strcasecmp(word.c_str(), name) == 0; }

// An option is what follows one of '-', '/' or '?'; other arguments are ignored.
bool optionWord(const char* argument, std::string* word)
{
    if (argument[0] != '-' && argument[0] != '/' && argument[0] != '?')
        return false;
    *word = argument + 1;
    return true;
}

// 0 when done, 1 when not (the failure is shown, or logged when silent).
int registration(bool doRegister, bool silent, const std::string& home)
{
    ServiceRegistration registrar(home, silent);
    int rc = doRegister ? registrar.registerServer() : registrar.unregisterServer();
    if (rc == 0)
        return 0;
    std::string text = std::string(doRegister ? "Voralis Solo service register failed, "
                                              : "Voralis Solo service unregister failed, ") +
                       systemText(registrar.lastError());
    if (silent)
        serviceLog().logMessage("%s", text.c_str());
    else
        showMessage(kCaption, text);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    ServiceModule& module = ServiceModule::instance();
    const char* keloHome = std::getenv("KELO_HOME");
    module.home = keloHome ? keloHome : "";
    serviceLog().setServiceMode(true);
    serviceLog().setHome(module.home);

    // The home given by "top" counts wherever it stands, so that
    // "-registersilent -top <home>" registers that home too.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string word;
        if (optionWord(argv[i], &word) && is(word, "top")) {
            module.home = argv[i + 1];
            serviceLog().setHome(module.home);
        }
    }

    for (int i = 1; i < argc; ++i) {
        std::string word;
        if (!optionWord(argv[i], &word))
            continue;
        if (word.empty() || is(word, "h") || is(word, "-help")) {
            showNotice(kCaption, kUsage);
            return 0;
        }
        if (is(word, "V")) {
            showNotice(kCaption, kBanner);
            return 0;
        }
        if (is(word, "top")) {
            ++i;  // the home, taken above (the shell has removed its quotes)
            continue;
        }
        if (is(word, "unregister") || is(word, "unregsilent"))
            return registration(false, is(word, "unregsilent"), module.home);
        if (is(word, "register") || is(word, "registersilent"))
            return registration(true, is(word, "registersilent"), module.home);
    }
    const int rc = module.startAsService();
    // Started by hand, it says why it ended; the log has the details.
    if (rc != 0)
        showMessage(kCaption, "the service could not start, " + systemText(static_cast<uint32_t>(rc)) +
                                  "; its log is " + serviceLog().path());
    return rc;
}
