#ifndef ANK_BASE_QRT_ENV_H
#define ANK_BASE_QRT_ENV_H

// The base library's configuration: the process-wide parameter table and the
// switches read from it. This is the least form: initenv_ reads every
// parameter from the environment variable of the same name (the configuration
// files and the registry come with the full form); orchestration mode is on
// when ANK_CONFDIR is set.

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
    QRT_STRIP_DOMAIN_ = 4,
    QRT_MOX_PORT_ = 5,
    QRT_LOG_MASK_ = 7,
    QRT_AUTH_ = 12,
    QRT_LOGDIR_ = 22,
    QRT_DHCP_ENV_ = 28,
    QRT_MLS_LOG_ = 31,
    QRT_USER_DOMAIN_ = 35,
    QRT_LOG_MASK_WIN_ = 36,
    QRT_SECURE_COMM_ = 41,
    QRT_STRICT_CHECKING_ = 45,
    QRT_HOST_NET_FILTER_ = 47,
    QRT_NON_PRIVILEGED_PORTS_ = 50,
    QRT_HOST_CACHE_DISABLE_ = 54,
    ANK_CONFDIR_ = 56,
    ANK_SERVERDIR_ = 57,
    ANK_STRIP_DOMAIN_ = 59,
    ANK_MOX_PORT_ = 60,
    ANK_LOG_MASK_ = 61,
    ANK_LOGDIR_ = 66,
    ANK_PREFERRED_IP_MASK_ = 72,
    ANK_HOST_CACHE_DISABLE_ = 75,
    ANK_DUALSTACK_PREFER_IPV6_ = 80,
    ANK_HOST_CACHE_PTTL_ = 81,
    ANK_HOST_CACHE_NTTL_ = 82,
    ANK_DHCP_ENV_ = 84,
    ANK_ENABLE_SUPPORT_IPV6_ = 85,
    QRT_UNIT_FOR_LIMITS_ = 89,
    QRT_IO_TIMEOUT_ = 95,
    ANK_SIMPLIFIED_WEM_ = 97,
};

// Reads the configuration once per process (later calls only fill table);
// table and directory may be null. Hands the name service its options, sets
// the IPv6 switch and the unit for limits. 0, or -1 with qserrno set.
int initenv_(struct config_param* table, const char* directory);

// Makes two paired settings equal: a non-null *b replaces *a (a fresh copy),
// else *a is copied to *b. 0, or -1 when a copy cannot be made.
int syncParamPair_(char** a, char** b);

// 1 when the configuration was read in orchestration (Ank) mode: ANK_CONFDIR
// is then the configuration folder and the ANK_ setting of a pair wins.
int isAnkMode_(void);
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

// The temporary folder (least form: TMPDIR, else P_tmpdir; QRT_TMPDIR comes
// with the configuration reader).
const char* getTempDir_(void);
// The folder the logger falls back to when the log folder cannot be used
// (least form: the temporary folder).
const char* getFallbackLogDir_(void);

// AF_INET, AF_INET6 (the family the system calls 23) or -1: the family for
// new sockets from the two availability tests and the dual-stack preference.
int getPreferredFamily_(void);

#ifdef __cplusplus
}
#endif

#endif
