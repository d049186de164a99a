#ifndef BAX_PSTINDEXFILE_H
#define BAX_PSTINDEXFILE_H

#include "servers/repositoryService/bax/storage/HMElement.h"

#include <ace/SString.h>

#include <cstdint>
#include <ctime>
#include <vector>

// The ".persist" file under the storage root: the host states of packages,
// one CR LF line per package, "package|n" then n times "|host|time|state|text",
// hosts in byte order of their names. The object mirrors the file's lines;
// changes reach the disk only through writeServiceFile. No lock: its owner
// serialises the calls. Traces on "BAX.IndexFile".
class PstIndexFile {
public:
    // Stores the storage root and reads its ".persist".
    explicit PstIndexFile(const ACE_CString& directory);
    virtual ~PstIndexFile();

    // Replaces the lines with the file's (none when it is missing); -1 for an
    // empty directory or a file that could not be read whole.
    int readServiceFile();
    // Replaces the file with the lines (0 or -1); -1 for an empty directory,
    // and after a failed read, whose lines were only part of the file.
    int writeServiceFile();

    int getNumEntries() const;
    ACE_CString getNameFromEntry(const ACE_CString& entry) const;
    // 1 when a line of that exact package name exists.
    int doesEntryExist(const ACE_CString& package) const;

    // 0 with one record per stored host put in the table (a record read back
    // has no user name, no resource and uninstall false); -1 when the
    // package has no line.
    int getServiceEntryByName(const ACE_CString& package, HMHostTable& hosts) const;
    // Every package's host table under its name, in file order; -1 when the
    // file has no lines.
    int getServiceEntryByName(HMPackageTable& packages) const;

    // Replaces the package's line with one built from the table and moves it
    // to the end (memory only). 0; -1 and nothing changed when a name or text
    // holds "|", CR, LF or NUL, which would split the line.
    int addServiceEntry(const ACE_CString& package, const HMHostTable& hosts);
    // Sets one host's state, time and text (its resource cleared, uninstall
    // false), keeping the package's other hosts (memory only). 0 or -1 as above.
    int addServiceEntry(const ACE_CString& package, const ACE_CString& host, time_t time, int32_t state,
                        const ACE_CString& text);
    // Drops the package's line if any; 0 (memory only).
    int removeServiceEntryByName(const ACE_CString& package);
    // The package names of all lines, in file order.
    std::vector<ACE_CString> getPackageNameList() const;

private:
    static int readLine(const ACE_CString& line, HMHostTable& hosts);

    ACE_CString directory_;
    std::vector<ACE_CString> entries_;
    bool readFailed_ = false;
};

#endif
