#ifndef SDK_BASE_KELOCONFIGMANAGER_H
#define SDK_BASE_KELOCONFIGMANAGER_H

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/core/IApiComponent.h"
#include "common/validation/IVorDataValidator.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace kelo {

// The API's configuration: 19 named text parameters with built-in defaults,
// overridden by environment variables of the same names (an empty value
// never overrides; CONNECTION_RETRY_LIMIT and CONNECTION_RETRY_INTERVAL set
// the reconnection pairs when no KELO_ reconnection variable is set) and
// validated when the component is initialised; bad numbers fall back to
// their defaults with a warning. The environment is read only then. No file
// is read. Methods other than the IApiComponent ones raise their failures.
class KeloConfigManager : public BaseObjectRoot, public IApiComponent {
public:
    KeloConfigManager();

    int32_t QueryInterface(const char* iid, void** out) override;
    // 0x86004E3C "ConfigManager.Already Init" when already initialised.
    int32_t initializeComponent(int32_t argument) override;
    // No effect.
    int32_t shutdownComponent() override;
    // Empties the table; a later initializeComponent reads the environment again.
    int32_t uninitializeComponent() override;

    // An unknown name is reported and raises 0x86004E48.
    std::string getParamAsString(const std::string& name);
    // The value's decimal conversion clamped to 32 bits (blanks before it
    // skipped, 0 without digits) as an unsigned number: "-5" is 4294967291.
    uint32_t getParamAsULong(const std::string& name);
    // "true", "t", "yes", "y", "1" and "false", "f", "no", "n", "0", exactly;
    // any other value raises 0x86004E49.
    bool getParamAsBool(const std::string& name);

    // The API call time-out in seconds; 4294967295 means no limit.
    uint32_t getTimeout();
    // API_ACTION_TIMEOUT: the seconds every other request to the director or
    // the session manager waits for its answer (default 300); 4294967295
    // (a value of -1) means no limit.
    uint32_t getActionTimeout();
    // The director's client-connect address "host:port": LUM_HOST and
    // LUM_PORT when APIDEBUG_BYPASS_RUD is true, else located through the
    // orchestration layer for the cluster URL (Ank.h; its errors pass).
    void getLUM(const std::string& clusterURL, std::string& out);
    // The session manager's bypass address ORK_HOST:ORK_PORT.
    void getORK(std::string& out);

    // Checks an attribute's value with the validator registered for the
    // name; a missing validator, a validator for the other kind of value, or
    // a refused value is logged and raised with the validator's code.
    void validate(const char* name, const char* text);
    void validate(const char* name, int64_t value);
    // A negative result raises the thread's last error record, translated
    // into an API exception and logged at ERROR; otherwise nothing.
    void throwAppExceptionOnFailed(int32_t result);

protected:
    ~KeloConfigManager() override;

private:
    void initParams();
    void applyOverrides();
    void applyLegacyVariable(const ApiTraceScope& trace, const char* variable, const char* ownPair[2],
                             const char* ownDefault, const char* otherPair[2], const char* otherDefault,
                             bool otherSet, bool newStyle);
    void validateAllValues();
    void logAllValues();
    void verifyParamAsLong(const std::string& name, const std::string& defaultValue);
    void verifyParamAsULong(const std::string& name, const std::string& defaultValue);
    void verifyParam(const ApiTraceScope& trace, const std::string& name, const std::string& defaultValue,
                     bool allowNegative);
    std::string& knownParam(const std::string& name, long line);
    void validateValue(const char* name, IVorDataValidator::ValueKind kind, const void* value);

    std::map<std::string, std::string> params_;
    // API_ACTION_TIMEOUT as read at initialisation, asked for by every
    // request; negative while the table is not read.
    std::atomic<int64_t> actionTimeout_{-1};
    std::set<std::string> trueTexts_;
    std::set<std::string> falseTexts_;
};

}  // namespace kelo

#endif
