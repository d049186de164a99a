#include "SDK/base/core/KeloConfigManager.h"

#include "SDK/base/core/Ank.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/DisconnectedWaitLimit.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/core/ExceptionTranslation.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/ObjectLock.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/validation/VorGlobalConfig.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <cstdlib>
#include <memory>

namespace kelo {

namespace {
const char KELO_CONFIG_MANAGER_UNIT[] = "KeloConfigManager";

const char API_CALL_TIMEOUT[] = "API_CALL_TIMEOUT";
const char API_ACTION_TIMEOUT[] = "API_ACTION_TIMEOUT";
const char ACTION_TIMEOUT_DEFAULT[] = "300";
const char RECONNECTION_RETRY_LIMIT[] = "KELO_RECONNECTION_RETRY_LIMIT";
const char RECONNECTION_RETRY_INTERVAL[] = "KELO_RECONNECTION_RETRY_INTERVAL";
const char RELOCATED_RECONNECTION_RETRY_LIMIT[] = "KELO_RELOCATED_RECONNECTION_RETRY_LIMIT";
const char RELOCATED_RECONNECTION_RETRY_INTERVAL[] = "KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL";
const char RECONNECTION_WAIT_LIMIT[] = "KELO_RECONNECTION_WAIT_LIMIT";
const char WAIT_LIMIT_DEFAULT[] = "30";
const char LEGACY_RETRY_LIMIT[] = "CONNECTION_RETRY_LIMIT";
const char LEGACY_RETRY_INTERVAL[] = "CONNECTION_RETRY_INTERVAL";

// The parameters and their defaults, in the order the table is filled.
const char* const DEFAULTS[][2] = {
    {API_CALL_TIMEOUT, "-1"},
    {API_ACTION_TIMEOUT, ACTION_TIMEOUT_DEFAULT},
    {RECONNECTION_RETRY_LIMIT, "15"},
    {RECONNECTION_RETRY_INTERVAL, "1"},
    {RELOCATED_RECONNECTION_RETRY_LIMIT, "60"},
    {RELOCATED_RECONNECTION_RETRY_INTERVAL, "5"},
    {RECONNECTION_WAIT_LIMIT, WAIT_LIMIT_DEFAULT},
    {"LUM_HOST", "localhost"},
    {"LUM_PORT", "21110"},
    {"ORK_HOST", "localhost"},
    {"ORK_PORT", "21111"},
    {"MAXSIZE_COMMON_DATA", "800000000"},
    {"MAXSIZE_INPUT_MSG", "100000000"},
    {"MAXSIZE_OUTPUT_MSG", "500000000"},
    {"APIDEBUG_BYPASS_LUM", "false"},
    {"APIDEBUG_BYPASS_RUD", "false"},
    {"APIDEBUG_USE_FAKE_APP_PROFILE", "false"},
    {"APIDEBUG_FAKE_APP_PROFILE", "sampleAppProfile.xml"},
    {"API_LIMIT_SESSION_NAME", "256"},
};

VOR_LOGGER_REF(keloConfigManagerLogger, "api.base.ConfigManager")

// Set at all (an empty value counts).
bool isSet(const char* name) { return std::getenv(name) != nullptr; }

// Set and not empty: the value, else null.
const char* overrideValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string overrideLine(const std::string& name) {
    return "applying ENV override for ConfigValue(\"" + name + "\")";
}

// After trimming: not empty, and only decimal digits and '-' (anywhere).
bool isNumberText(const std::string& value) {
    const ACE_CString trimmed = vor::trim(ACE_CString(value.c_str()));
    if (trimmed.length() == 0) return false;
    for (size_t i = 0; i < trimmed.length(); ++i)
        if (!(trimmed[i] == '-' || (trimmed[i] >= '0' && trimmed[i] <= '9'))) return false;
    return true;
}
}  // namespace

KeloConfigManager::KeloConfigManager() { ApiTraceScope trace("ConfigManager::ConfigManager", keloConfigManagerLogger(), this); }

KeloConfigManager::~KeloConfigManager() { ApiTraceScope trace("ConfigManager::~ConfigManager", keloConfigManagerLogger(), this); }

int32_t KeloConfigManager::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IApiComponent, static_cast<IApiComponent*>(this)}}, KELO_CONFIG_MANAGER_UNIT);
}

int32_t KeloConfigManager::initializeComponent(int32_t) {
    return runBoundary(KELO_CONFIG_MANAGER_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("ConfigManager::initializeComponent", keloConfigManagerLogger(), this);
        ObjectLock lock(objectLock(), KELO_CONFIG_MANAGER_UNIT, __LINE__);
        if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "ConfigManager.Already Init", KELO_CONFIG_MANAGER_UNIT, __LINE__);
        initParams();
        applyOverrides();
        validateAllValues();
        logAllValues();
        // Read where a lost connection is sensed, under session locks that
        // must not wait for the API's own.
        DisconnectedWaitLimit::instance().setSeconds(getParamAsULong(RECONNECTION_WAIT_LIMIT));
        actionTimeout_ = getParamAsULong(API_ACTION_TIMEOUT);
        setInitialized(true);
        return 0;
    });
}

int32_t KeloConfigManager::shutdownComponent() {
    ApiTraceScope trace("ConfigManager::shutdownComponent", keloConfigManagerLogger(), this);
    return 0;
}

int32_t KeloConfigManager::uninitializeComponent() {
    return runBoundary(KELO_CONFIG_MANAGER_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("ConfigManager::uninitializeComponent", keloConfigManagerLogger(), this);
        ObjectLock lock(objectLock(), KELO_CONFIG_MANAGER_UNIT, __LINE__);
        params_.clear();
        actionTimeout_ = -1;
        DisconnectedWaitLimit::instance().setSeconds(0);
        setInitialized(false);
        return 0;
    });
}

void KeloConfigManager::initParams() {
    ApiTraceScope trace("ConfigManager::initParams", keloConfigManagerLogger(), this);
    for (const auto& row : DEFAULTS) params_.insert({row[0], row[1]});
    trueTexts_ = {"true", "t", "yes", "y", "1"};
    falseTexts_ = {"false", "f", "no", "n", "0"};
}

void KeloConfigManager::applyOverrides() {
    ApiTraceScope trace("ConfigManager::applyOverrides", keloConfigManagerLogger(), this);
    ObjectLock lock(objectLock(), KELO_CONFIG_MANAGER_UNIT, __LINE__);
    const bool newStyle = isSet(RECONNECTION_RETRY_LIMIT) || isSet(RECONNECTION_RETRY_INTERVAL) ||
                          isSet(RELOCATED_RECONNECTION_RETRY_LIMIT) || isSet(RELOCATED_RECONNECTION_RETRY_INTERVAL);
    const bool limitSet = isSet(LEGACY_RETRY_LIMIT);
    const bool intervalSet = isSet(LEGACY_RETRY_INTERVAL);
    const char* limits[2] = {RECONNECTION_RETRY_LIMIT, RELOCATED_RECONNECTION_RETRY_LIMIT};
    const char* intervals[2] = {RECONNECTION_RETRY_INTERVAL, RELOCATED_RECONNECTION_RETRY_INTERVAL};
    applyLegacyVariable(trace, LEGACY_RETRY_LIMIT, limits, "5", intervals, "3", intervalSet, newStyle);
    applyLegacyVariable(trace, LEGACY_RETRY_INTERVAL, intervals, "3", limits, "5", limitSet, newStyle);

    for (auto& row : params_) {
        const char* value = overrideValue(row.first.c_str());
        if (!value) continue;
        row.second = value;
        LOG4CXX_DEBUG(keloConfigManagerLogger(), trace.prefix() << overrideLine(row.first));
    }
}

// The legacy variable sets its own pair (checked as unsigned numbers against
// ownDefault) and, unless the other legacy variable is set, gives the other
// pair its default; with a KELO_ reconnection variable set it only warns.
void KeloConfigManager::applyLegacyVariable(const ApiTraceScope& trace, const char* variable, const char* ownPair[2],
                                            const char* ownDefault, const char* otherPair[2],
                                            const char* otherDefault, bool otherSet, bool newStyle) {
    const char* value = overrideValue(variable);
    if (!value) return;
    if (newStyle) {
        const std::string fallback = std::string(variable) + " parameter ignored.";
        LOG4CXX_WARN(keloConfigManagerLogger(), trace.prefix() << catalogueText(MSG_LEGACY_PARAM_IGNORED,
                                                               vor::ArgList{value, variable}, fallback.c_str()));
        return;
    }
    LOG4CXX_DEBUG(keloConfigManagerLogger(), trace.prefix() << overrideLine(variable));
    for (int i = 0; i < 2; ++i) params_[ownPair[i]] = value;
    for (int i = 0; i < 2; ++i) verifyParamAsULong(ownPair[i], ownDefault);
    if (!otherSet)
        for (int i = 0; i < 2; ++i) params_[otherPair[i]] = otherDefault;
}

void KeloConfigManager::validateAllValues() {
    ApiTraceScope trace("ConfigManager::validateAllValues", keloConfigManagerLogger(), this);
    verifyParamAsLong(API_CALL_TIMEOUT, "-1");
    verifyParamAsLong(API_ACTION_TIMEOUT, ACTION_TIMEOUT_DEFAULT);
    verifyParamAsULong(RECONNECTION_RETRY_LIMIT, "15");
    verifyParamAsULong(RECONNECTION_RETRY_INTERVAL, "1");
    verifyParamAsULong(RELOCATED_RECONNECTION_RETRY_LIMIT, "60");
    verifyParamAsULong(RELOCATED_RECONNECTION_RETRY_INTERVAL, "5");
    verifyParamAsULong(RECONNECTION_WAIT_LIMIT, WAIT_LIMIT_DEFAULT);
}

void KeloConfigManager::logAllValues() {
    ApiTraceScope trace("ConfigManager::logAllValues", keloConfigManagerLogger(), this);
    for (const auto& row : params_)
        LOG4CXX_DEBUG(keloConfigManagerLogger(),
                      trace.prefix() << "using ConfigValue(\"" << row.first << "\",\"" << row.second << "\")");
}

void KeloConfigManager::verifyParamAsLong(const std::string& name, const std::string& defaultValue) {
    ApiTraceScope trace("ConfigManager::verifyParamAsLong", keloConfigManagerLogger(), this);
    verifyParam(trace, name, defaultValue, true);
}

void KeloConfigManager::verifyParamAsULong(const std::string& name, const std::string& defaultValue) {
    ApiTraceScope trace("ConfigManager::verifyParamAsULong", keloConfigManagerLogger(), this);
    verifyParam(trace, name, defaultValue, false);
}

void KeloConfigManager::verifyParam(const ApiTraceScope& trace, const std::string& name,
                                    const std::string& defaultValue, bool allowNegative) {
    auto row = params_.find(name);
    if (row == params_.end()) return;
    const std::string& value = row->second;
    // The conversion is clamped to 32 bits, so "4294967296" is not read as 0.
    if (isNumberText(value) && (allowNegative || toLong(value.c_str()) >= 0)) return;
    LOG4CXX_WARN(keloConfigManagerLogger(), trace.prefix() << catalogueText(MSG_INVALID_CONFIG_PARAM,
                                                           vor::ArgList{value.c_str(), name.c_str(),
                                                                        defaultValue.c_str()},
                                                           "invalid config param"));
    row->second = defaultValue;
}

std::string& KeloConfigManager::knownParam(const std::string& name, long line) {
    auto row = params_.find(name);
    reportAssertion(row != params_.end(), ("ConfigManager: unknown parameter " + name).c_str(), KELO_CONFIG_MANAGER_UNIT, line);
    if (row == params_.end())
        raise(KELO_E_UNKNOWN_PARAM, "ConfigManager::getParamAsString.unknown param.{0}", KELO_CONFIG_MANAGER_UNIT, line);
    return row->second;
}

std::string KeloConfigManager::getParamAsString(const std::string& name) {
    ApiTraceScope trace("ConfigManager::getParamAsString", keloConfigManagerLogger(), this);
    ObjectLock lock(objectLock(), KELO_CONFIG_MANAGER_UNIT, __LINE__);
    return knownParam(name, __LINE__);
}

uint32_t KeloConfigManager::getParamAsULong(const std::string& name) {
    ApiTraceScope trace("ConfigManager::getParamAsULong", keloConfigManagerLogger(), this);
    ObjectLock lock(objectLock(), KELO_CONFIG_MANAGER_UNIT, __LINE__);
    return static_cast<uint32_t>(toLong(knownParam(name, __LINE__).c_str()));
}

bool KeloConfigManager::getParamAsBool(const std::string& name) {
    ApiTraceScope trace("ConfigManager::getParamAsBool", keloConfigManagerLogger(), this);
    ObjectLock lock(objectLock(), KELO_CONFIG_MANAGER_UNIT, __LINE__);
    const std::string& value = knownParam(name, __LINE__);
    if (trueTexts_.count(value)) return true;
    if (falseTexts_.count(value)) return false;
    raise(KELO_E_NOT_BOOLEAN, "ConfigManager::getParamAsBool.unsupported conversion (to boolean)", KELO_CONFIG_MANAGER_UNIT, __LINE__);
}

uint32_t KeloConfigManager::getTimeout() {
    ApiTraceScope trace("ConfigManager::getTimeout", keloConfigManagerLogger(), this);
    return getParamAsULong(API_CALL_TIMEOUT);
}

uint32_t KeloConfigManager::getActionTimeout() {
    ApiTraceScope trace("ConfigManager::getActionTimeout", keloConfigManagerLogger(), this);
    const int64_t known = actionTimeout_;
    return known >= 0 ? static_cast<uint32_t>(known) : getParamAsULong(API_ACTION_TIMEOUT);
}

void KeloConfigManager::getLUM(const std::string& clusterURL, std::string& out) {
    ApiTraceScope trace("ConfigManager::getLUM", keloConfigManagerLogger(), this);
    if (getParamAsBool("APIDEBUG_BYPASS_RUD")) {
        out = getParamAsString("LUM_HOST") + ":" + getParamAsString("LUM_PORT");
        return;
    }
    Ank locator(clusterURL);
    locator.init();
    locator.locateLUM(out);
}

void KeloConfigManager::getORK(std::string& out) {
    ApiTraceScope trace("ConfigManager::getORK", keloConfigManagerLogger(), this);
    out = getParamAsString("ORK_HOST") + ":" + getParamAsString("ORK_PORT");
}

void KeloConfigManager::validate(const char* name, const char* text) {
    validateValue(name, IVorDataValidator::ValueKind::TEXT, text);
}

void KeloConfigManager::validate(const char* name, int64_t value) {
    validateValue(name, IVorDataValidator::ValueKind::INTEGER, &value);
}

void KeloConfigManager::validateValue(const char* name, IVorDataValidator::ValueKind kind, const void* value) {
    ApiTraceScope trace("ConfigManager::validate", keloConfigManagerLogger(), this);
    ObjectLock lock(objectLock(), KELO_CONFIG_MANAGER_UNIT, __LINE__);
    Ref<IVorDataValidator> validator;
    throwAppExceptionOnFailed(VorGlobalConfig::instance()->getValidator(name, kind, validator));
    throwAppExceptionOnFailed(validator->validate(value));
}

void KeloConfigManager::throwAppExceptionOnFailed(int32_t result) {
    ApiTraceScope trace("ConfigManager::throwAppExceptionOnFailed", keloConfigManagerLogger(), this);
    if (result >= 0) return;
    std::unique_ptr<IVorErrorInfo> record(vor::takeLastError());
    // A failure that left no record still becomes an error of its code.
    if (!record) record.reset(new VorErrorInfo(result, vor::location(KELO_CONFIG_MANAGER_UNIT, __LINE__), "", "", vor::ArgList()));
    RaisedException translated;
    int32_t translation = ikeloTranslateException(record.get(), &translated);
    if (translation < 0 || !translated) throw translation < 0 ? translation : result;
    logException(keloConfigManagerLogger(), translated.get());
    throw translated;
}

}  // namespace kelo
