#ifndef BAX_INDEXFILE_H
#define BAX_INDEXFILE_H

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// The ".index" file of one storage area: one CR LF line per package,
// "name|version|file|timeAdded|owner|deleted|size|n|app1|...|appn", in the
// order entries were last written. An object reads the file when made,
// changes its lines in memory and writes them back whole with
// writeServiceFile. Names compare exactly unless an operation says otherwise;
// the entry of a name is the first line of that name. No lock: its users keep
// readers and writers of one area apart. Traces on "BAX.IndexFile".
class IndexFile {
public:
    // Stores the area directory and reads its ".index".
    explicit IndexFile(const ACE_CString& directory);
    virtual ~IndexFile();

    // Replaces the lines with the file's (none when it is missing); -1 for an
    // empty directory or a file that could not be read whole.
    int readServiceFile();
    // Replaces the file with the lines (0 or -1); -1 for an empty directory,
    // and after a failed read, whose lines were only part of the file.
    int writeServiceFile();

    int getNumEntries() const;
    ACE_CString getNameFromEntry(const ACE_CString& entry) const;
    // The deleted field: true when its decimal value is not 0.
    bool getFlagFromEntry(const ACE_CString& entry) const;

    // 1 when the entry of the name exists and is not marked deleted.
    int doesEntryExist(const ACE_CString& name) const;
    // 1 when a live entry's name, cut at its first ".type_", is the name.
    int doesEntryExistAnyOS(const ACE_CString& name) const;
    // The stored name of the first live entry equal to the name ignoring
    // letter case; empty when none.
    ACE_CString getEntryAnyCase(const ACE_CString& name) const;
    // The version of the entry of the name, deleted or not; "0" when none.
    ACE_CString getVersionByName(const ACE_CString& name) const;
    // 0 with the fields of the entry of the name (a field missing from a
    // short line leaves its out value alone); -1 and nothing filled when none.
    int getServiceEntryByName(const ACE_CString& name, ACE_CString& version, ACE_CString& fileName, int32_t& timeAdded,
                              ACE_CString& owner, bool& deleted, int64_t& size, int32_t& linkCount,
                              std::vector<ACE_CString>& links) const;
    // The link count of the entry of the name; 0 when there is none.
    int32_t getLinkCountByName(const ACE_CString& name) const;

    // Drops the entry of the name and appends the new line (memory only).
    // 0; -1 and nothing changed when a field holds "|", CR, LF or NUL, which
    // would split the line.
    int addServiceEntry(const ACE_CString& name, const ACE_CString& version, const ACE_CString& fileName,
                        int32_t timeAdded, const ACE_CString& owner, bool deleted, int64_t size, int32_t linkCount,
                        const std::vector<ACE_CString>* links = nullptr);
    // Drops the entry of the name if any; 0 (memory only).
    int removeServiceEntryByName(const ACE_CString& name);
    // Marks the entry of the name deleted, every other field kept, and moves
    // it to the end; -1 when there is none (memory only).
    int deleteServiceByName(const ACE_CString& name);
    // The names of all entries in file order, deleted ones included.
    std::vector<ACE_CString> getPackageNameList() const;

private:
    const ACE_CString* entryOf(const ACE_CString& name) const;

    ACE_CString directory_;
    std::vector<ACE_CString> entries_;
    bool readFailed_ = false;
};

#endif
