#include "servers/tep/daemon/settings/ServiceProperty.h"

#include "servers/tep/daemon/settings/ControlDefaults.h"
#include "servers/tep/daemon/settings/SearchPath.h"
#include "servers/tep/daemon/settings/ServiceDescriptor.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "base/VorException.h"

namespace {

const log4cxx::LoggerPtr& servicePropertyLogger() {
    return tep::servicePropertyLogger();
}

const char PATH_NAME[] = "PATH";
const char LIBRARY_PATH_NAME[] = "LD_LIBRARY_PATH";

}  // namespace

namespace tep {

ServiceProperty::ServiceProperty(const ACE_CString& instanceKey, int32_t instanceCount)
    : instanceKey_(instanceKey),
      instanceCount_(instanceCount),
      libPath_(TepEnvironment::instance().getEnvLibPath()),
      exePath_(TepEnvironment::instance().getEnvPath()),
      keloHome_(TepEnvironment::instance().getKeloHome()) {}

ServiceProperty::~ServiceProperty() = default;

void ServiceProperty::computeDeployDir(const ACE_CString& name, const ACE_CString& version) {
    packageDirName_ = name + ".v" + version;
    // One "/" at each join, so a consumer id with or without a leading "/"
    // names the same folder as the deployment step's lock file.
    deployDir_ = joinPath(joinPath(joinPath(keloHome_, "deploy"), consumerId_), packageDirName_);
}

void ServiceProperty::init(const ACE_CString& applicationName, const ACE_CString& version,
                           const ACE_CString& serviceDefinition, const ACE_CString& resource) {
    applicationName_ = applicationName;
    version_ = version.length() > 0 ? version : ACE_CString("0");
    serviceDefinition_ = serviceDefinition;
    computeDeployDir(applicationName_, version_);
    if (packageName_.length() > 0) setPackageName(ACE_CString(packageName_));
    hostName_ = TepEnvironment::instance().getHostName();
    resource_ = resource;
}

void ServiceProperty::initGroup(const ACE_CString& applicationName, const ACE_CString& serviceDefinition,
                                const ACE_CString& resource, const ACE_CString& consumerId,
                                const TextPairVector* packageList) {
    packageList_ = packageList;
    consumerId_ = consumerId;
    init(applicationName, "", serviceDefinition, resource);
}

void ServiceProperty::setPackageName(const ACE_CString& name) {
    packageName_ = name;
    hasPackage_ = packageName_.length() > 0;
    if (!packageList_) return;
    for (const TextPair* package : *packageList_) {
        if (package->first == packageName_) {
            version_ = package->second;
            LOG4CXX_DEBUG(servicePropertyLogger(), "ServiceProperty::setPackageName(): Setting package version "
                                        << packageName_.c_str() << " version " << version_.c_str());
            break;
        }
    }
    computeDeployDir(packageName_, version_);
}

bool ServiceProperty::checkPlatform(const ACE_CString& osTypeName) const {
    LOG4CXX_DEBUG(servicePropertyLogger(),
                  "ServiceProperty::checkPlatform(): ORK specified resource is <" << resource_.c_str() << ">.");
    if (resource_ != osTypeName) return false;
    LOG4CXX_DEBUG(servicePropertyLogger(), "ServiceProperty::checkPlatform(): Found match for os type: " << osTypeName.c_str());
    return true;
}

void ServiceProperty::setStartCmd(const ACE_CString& text) {
    startCmd_ = text;
    // Quoted, so that the command line keeps a deployment directory with blanks as one word.
    substEnvMap(startCmd_, true);
}

void ServiceProperty::setWorkDir(const ACE_CString& text) {
    workDir_ = text;
    substEnvMap(workDir_, false);
}

void ServiceProperty::setPreExecCmd(const ACE_CString& text) {
    preExecCmd_ = text;
    substEnvMap(preExecCmd_, false);
}

void ServiceProperty::setLogDirectory(const ACE_CString& text) {
    logDirectory_ = text;
    substEnvMap(logDirectory_, false);
}

void ServiceProperty::setDeploymentTimeout(const ACE_CString& seconds) {
    if (seconds.length() == 0) return;
    LOG4CXX_DEBUG(servicePropertyLogger(), "ServiceProperty::setDeploymentTimeout(): Deployment timeout set to " << seconds.c_str());
    addEnv("BAX_CONNECTION_TIMEOUT", seconds, false);
    addEnv("BAX_REQUEST_TIMEOUT", seconds, false);
}

void ServiceProperty::addEnv(const ACE_CString& name, const ACE_CString& value, bool replace) {
    ACE_CString expanded(value);
    substEnvMap(expanded, false);
    // Variable names are case-sensitive here: only PATH itself is the program path.
    if (name == PATH_NAME) {
        if (replace)
            env_[name] = joinSearchPath(expanded, exePath_);
        else
            exePath_ = joinSearchPath(expanded, exePath_);
    } else if (replace || env_.find(name) == env_.end()) {
        env_[name] = expanded;
    }
}

void ServiceProperty::substEnvMap(ACE_CString& text, bool quote) const {
    LOG4CXX_DEBUG(servicePropertyLogger(), "ServiceProperty::substEnvMap(): Source is " << text.c_str());
    if (text.length() == 0) return;
    const TepEnvironment& environment = TepEnvironment::instance();
    const ACE_CString deployDir = quote ? "\"" + deployDir_ + "\"" : deployDir_;
    const struct {
        const char* name;
        ACE_CString value;
    } builtIn[] = {{"KELO_DEPLOY_DIR", deployDir},
                   {"ANK_MACHINE_TYPE", environment.getKELOBinaryType()},
                   {"KELO_HOME", keloHome_},
                   {"PATH", exePath_},
                   {"VERSION_NUM", environment.getKELOVersionNum()}};
    for (const auto& variable : builtIn) {
        const ACE_CString before = text;
        vor::expandVariables(text, vor::NameValueMap{{variable.name, variable.value}});
        if (text.length() > 0 && text != before)
            LOG4CXX_DEBUG(servicePropertyLogger(), "ServiceProperty::substEnvMap(): Substitutions " << before.c_str() << " "
                                                                                     << text.c_str() << ".");
    }
    vor::expandVariables(text, env_);
    LOG4CXX_DEBUG(servicePropertyLogger(), "ServiceProperty::substEnvMap(): Replaced: " << text.c_str() << ".");
}

int32_t ServiceProperty::parse() {
    if (serviceDefinition_.length() == 0) {
        vor::setLastError(new VorErrorInfo(SERVICE_DEFINITION_MISSING, VOR_LOCATION, "", "", vor::ArgList()));
        return SERVICE_DEFINITION_MISSING;
    }
    const int32_t result = VOR_GUARDED([this] { return ServiceDescriptor(*this).parse(serviceDefinition_); });
    checkDefaultControlCode();
    addEnv(PATH_NAME, deployDir_, true);
    addEnv("KELO_DEPLOY_DIR", deployDir_, false);
    addEnv("ANK_MACHINE_TYPE", TepEnvironment::instance().getKELOBinaryType(), false);
    setLibraryPath();
    return result;
}

void ServiceProperty::setLibraryPath() {
    // Services find their libraries along LD_LIBRARY_PATH: the package first,
    // then what the definition set itself, then the stack's libraries and the
    // inherited path.
    const TepEnvironment& environment = TepEnvironment::instance();
    const ACE_CString stackLibraries =
        joinPath(joinPath(joinPath(keloHome_, environment.getKELOVersionNum()), environment.getKELOBinaryType()), "lib64");
    ACE_CString own;
    vor::NameValueMap::const_iterator defined = env_.find(LIBRARY_PATH_NAME);
    if (defined != env_.end()) own = defined->second;
    env_[LIBRARY_PATH_NAME] = joinSearchPath(deployDir_, joinSearchPath(own, joinSearchPath(stackLibraries, libPath_)));
}

void ServiceProperty::clear() {
    lastActionOnSI_ = SI_ACTION_UNKNOWN;
    lastActionOnWorkload_ = WORKLOAD_UNKNOWN;
}

}  // namespace tep
