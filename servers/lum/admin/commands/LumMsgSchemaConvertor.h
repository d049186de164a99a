#ifndef SERVERS_LUM_LUMMSGSCHEMACONVERTOR_H
#define SERVERS_LUM_LUMMSGSCHEMACONVERTOR_H

#include "LumIMsgConvertor.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// Converts session or task records between two schema versions as text:
// removes the runs of fields the requester does not know, adds those it
// expects with the history schema's default values, and removes or adds the
// version fields for the unversioned schema 1. The text is never parsed.
class LumMsgSchemaConvertor : public LumIMsgConvertor {
public:
    // A run of consecutive fields one version has and the other lacks, and
    // the field just before the run.
    struct DiffEntry {
        ACE_CString anchor;
        std::vector<ACE_CString> fields;
    };
    typedef std::vector<DiffEntry> DiffList;

    static const ACE_CString SESSION;
    static const ACE_CString TASK;

    // name: SESSION or TASK. A pair of versions the history schema does not
    // know leaves the lists empty (logged); the convertor still works.
    LumMsgSchemaConvertor(const ACE_CString& name, int32_t toVersion, int32_t fromVersion);

    int32_t ConvertedMsg(ACE_CString& out, const ACE_CString& in) override;

    // The runs of `walked` whose fields `known` lacks, appended to `diff`.
    static void findDiffList(const std::vector<ACE_CString>& known, const std::vector<ACE_CString>& walked,
                             DiffList& diff);

    const DiffList& removeList() const { return m_removeList; }
    const DiffList& addList() const { return m_addList; }

private:
    const ACE_CString& m_name;
    int32_t toVersion;
    int32_t fromVersion;
    DiffList m_addList;
    DiffList m_removeList;
};

#endif
