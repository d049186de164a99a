#ifndef ANK_BASE_QRT_ENV_H
#define ANK_BASE_QRT_ENV_H

// The base library's configuration: the process-wide parameter table and the
// switches read from it. initenv_ fills it once per process from qrt.conf,
// ank.conf (orchestration mode, the default), qrt.sudoers, the registry keys
// SOFTWARE\Corvane\Ank and SOFTWARE\Corvane\Qrt and the environment, in
// that order of precedence; the twin ANK_/QRT_ settings are then reconciled
// by the mode. Not locked: it runs before the process starts threads.

#ifdef __cplusplus
extern "C" {
#endif

// A named setting; the value is an owned copy, null when unset. A table is an
// array of them closed by an entry whose name is null.
struct config_param {
    const char* paramName;
    char* paramValue;
};

// The main table; entries are addressed by these positions.
extern struct config_param qrtParams[];
enum {
    QRT_CONFDIR_ = 0,
    QRT_SERVERDIR_ = 1,
    QRT_MOX_DEBUG_ = 2,
    QRT_STRIP_DOMAIN_ = 4,
    QRT_MOX_PORT_ = 5,
    QRT_LOG_MASK_ = 7,
    QRT_SERVER_HOSTS_ = 8,
    QRT_KRB_SERVICE_ = 10,
    QRT_KRB_SRVTAB_FILE_ = 11,
    QRT_AUTH_ = 12,
    QRT_API_CONNTIMEOUT_ = 18,
    QRT_API_RECVTIMEOUT_ = 19,
    QRT_TMPDIR_ = 21,
    QRT_LOGDIR_ = 22,
    QRT_CLUSTER_ID_ = 23,
    QRT_SECUREDIR_ = 27,
    QRT_DHCP_ENV_ = 28,
    QRT_MASTER_LIST_ = 30,
    QRT_MLS_LOG_ = 31,
    QRT_USER_DOMAIN_ = 35,
    QRT_LOG_MASK_WIN_ = 36,
    QRT_GET_CONF_ = 39,
    QRT_GETCONF_MAX_ = 40,
    QRT_SECURE_COMM_ = 41,
    QRT_DEBUG_MOX_ = 42,
    QRT_TIME_MOX_ = 43,
    QRT_RSH_ = 44,
    QRT_STRICT_CHECKING_ = 45,
    QRT_HOST_NET_FILTER_ = 47,
    QRT_NON_PRIVILEGED_PORTS_ = 50,
    QRT_LOGDIR_USE_WIN_REG_ = 52,
    QRT_HOST_CACHE_DISABLE_ = 54,
    QRT_SHIFT_JIS_INPUT_ = 55,
    ANK_CONFDIR_ = 56,
    ANK_SERVERDIR_ = 57,
    ANK_MOX_DEBUG_ = 58,
    ANK_STRIP_DOMAIN_ = 59,
    ANK_MOX_PORT_ = 60,
    ANK_LOG_MASK_ = 61,
    ANK_MASTER_LIST_ = 62,
    ANK_MOX_CONNTIMEOUT_ = 63,
    ANK_MOX_RECVTIMEOUT_ = 64,
    ANK_TMPDIR_ = 65,
    ANK_LOGDIR_ = 66,
    ANK_CLUSTER_ID_ = 67,
    ANK_GET_CONF_ = 68,
    ANK_GETCONF_MAX_ = 69,
    ANK_DEBUG_MOX_ = 70,
    ANK_TIME_MOX_ = 71,
    ANK_PREFERRED_IP_MASK_ = 72,
    ANK_QRT_CONFDIR_ = 73,
    ANK_HOST_CACHE_DISABLE_ = 75,
    ANK_RSH_ = 76,
    QRT_DUALSTACK_PREFER_IPV6_ = 77,
    QRT_HOST_CACHE_PTTL_ = 78,
    QRT_HOST_CACHE_NTTL_ = 79,
    ANK_DUALSTACK_PREFER_IPV6_ = 80,
    ANK_HOST_CACHE_PTTL_ = 81,
    ANK_HOST_CACHE_NTTL_ = 82,
    ANK_DHCP_ENV_ = 84,
    ANK_ENABLE_SUPPORT_IPV6_ = 85,
    QRT_ENABLE_SUPPORT_IPV6_ = 86,
    QRT_ANK_ENVDIR_ = 88,
    QRT_UNIT_FOR_LIMITS_ = 89,
    ANK_LOGDIR_USE_WIN_REG_ = 93,
    QRT_IO_TIMEOUT_ = 95,
    ANK_SIMPLIFIED_WEM_ = 97,
    ANK_PREDEFINED_RESOURCES_ = 99,
    QRT_ENABLE_ANK_ = 100,
    QRT_PARAM_COUNT_ = 101,
};

// The settings read only from qrt.sudoers (15 entries, null-closed).
extern struct config_param qrtSudoersParams[];
// The ANK_ names that may stand in qrt.conf (null-closed).
extern const char* const ankOnlyParams[];
// The 14 names looked up as registry values (null-closed).
extern const char* const qrtRegistryParams[];

// Reads the configuration once per process (later calls only fill table);
// table and directory may be null. Hands the name service its options, sets
// the IPv6 switch and the unit for limits. 0, or -1 with qserrno set.
int initenv_(struct config_param* table, const char* directory);

// The readers (0, or -1 with qserrno set). Either table may be null; both
// must hold no values yet (else 3). path names the folder of the files, or
// for readconfenv_ the file qrt.sudoers itself.
int readconfenv_(struct config_param* table1, struct config_param* table2, const char* path);
// One file; keys beginning with skipPrefix (may be null) are ignored. A bad
// line is skipped and its error returned after the good lines are stored.
int readfileconfenv(struct config_param* table1, struct config_param* table2, const char* path,
                    const char* skipPrefix);
// Every string value of the key (under the machine root) named in a table.
int readregconfenv_(struct config_param* table1, struct config_param* table2, const char* keyName);
// The configuration text of the master's load-information daemon (request
// 19); values set locally are kept.
int readmoxconfenv(struct config_param* table1, struct config_param* table2, const char* path);
// The value of QRT_ENABLE_ANK alone, through readconfenv_.
int readEnableAnk_(struct config_param* table, const char* path);
// The environment variable of each entry's name replaces its value (in Qrt
// mode ANK_ names are left alone). 0, or -1 with 23.
int applyEnvOverrides_(struct config_param* table);
// Splits "KEY=value" or KEY="several words"; key and value point into
// static buffers valid until the next call. 0, or -1 with 25 (4095
// characters or more) or 68.
int parseConfLine_(const char* line, char** key, char** value);
int isParamInTable_(const char* name, const struct config_param* table);
// Stores a copy of value (null stores "") into the entry of name; with
// replace 0 a value already there is kept. 1, or 0 with qserrno 23.
int storeParam_(const char* name, const char* value, struct config_param* table, int replace);
int storeParamReplace_(const char* name, const char* value, struct config_param* table);
// storeParamReplace_ on table, or on the main table when table is null.
int putParam_(const char* name, const char* value, struct config_param* table);
int isAnkOnlyParam_(const char* name);

// The paths of qrt.conf and ank.conf (computed once; *path is the process's
// copy). 0, or -1 with 23.
int getQrtConfPath_(const char* directory, char** path);
int getAnkConfPath_(const char* directory, char** path);

// The twin settings: in Ank mode the ANK_ value wins, in Qrt mode the QRT_.
int syncAnkParams_(void);
int syncQrtParams_(void);

// 1 when the configuration is to be fetched from the master (the
// get-configuration key is "MOX" and fetching is allowed).
int getConfFromMox_(void);
void setConfFromMoxAllowed_(int allowed);
// Tests replace the 10-second pause between fetch attempts; null restores it.
void setConfFetchPause_(void (*pause)(int milliseconds));

void setInitenvCall_(int on);
int isInitenvCall_(void);
void setEnableAnkOnly_(int on);
int isEnableAnkOnly_(void);
void setConfDirGiven_(int on);
int getConfDirGiven_(void);

// The configured load-information port in network byte order (0 unset).
int getMoxPort_(void);
// QRT_USER_DOMAIN; a given value replaces it first.
const char* userDomain_(const char* value);
// Bit set of the keywords of list (any case).
int parseQrbParamFlags_(const char* list);
// Logs the malformed components of QRT_HOST_NET_FILTER recorded by
// logBadNetFilterComponent_ (level 4); caller null gives the function's name.
void logBadQrtHostNetFIlters(const char* caller, const char* text);
void logBadNetFilterComponent_(const char* component);

// The master candidates: ANK_MASTER_LIST (Ank mode) or QRT_MASTER_LIST as
// official names, built once. 0, or -1 with 23 or 10.
int initMasterList_(void);
int masterListIndex_(const char* host);
const char* masterListHost_(int index);
int masterListCount_(void);
int isMasterCandidate_(void);
void freeMasterListEntry_(int index);

// The system root: SYSTEMROOT when set, else "/".
const char* getSystemRoot_(void);
// Process start-up of the platform layer (least form: nothing to do, 0).
int initWinEnv_(void);

// Makes two paired settings equal: a non-null *b replaces *a (a fresh copy),
// else *a is copied to *b. 0, or -1 when a copy cannot be made.
int syncParamPair_(char** a, char** b);

// 1 in orchestration (Ank) mode, the default: qrt.conf setting
// QRT_ENABLE_ANK to "n" turns it off.
int isAnkMode_(void);
/* The folder of the cluster's hosts and host-map files, the one rule for
 * every reader: in the ank mode ANK_CONFDIR when it holds a hosts file,
 * else QRT_CONFDIR (null when that is not set). */
const char* hostsConfDir_(void);
// The orchestration daemon's own mark (never set by the console manager);
// answered only in orchestration mode.
int isAnkDaemon_(void);
void setAnkDaemon_(void);

// 1 when privileged ports must not be used (decided once).
int nonPrivilegedPorts(void);

// The IPv6 switch: on when text begins with "y" (any case); also switches the
// address helpers.
int isIPv6Enabled_(void);
void setIPv6Enabled_(const char* text);

// The temporary folder: QRT_TMPDIR when it names a folder, else TMPDIR,
// else P_tmpdir (decided once).
const char* getTempDir_(void);
// The folder the logger falls back to when the log folder cannot be used:
// the temporary folder.
const char* getFallbackLogDir_(void);

// AF_INET, AF_INET6 (the family the system calls 23) or -1: the family for
// new sockets from the two availability tests and the dual-stack preference.
int getPreferredFamily_(void);

#ifdef __cplusplus
}
#endif

#endif
