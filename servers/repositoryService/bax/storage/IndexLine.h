#ifndef BAX_INDEXLINE_H
#define BAX_INDEXLINE_H

#include <ace/SString.h>

#include <vector>

// The "|"-separated lines shared by the ".index" and ".persist" files.
namespace indexline {

// The text before the first "|"; empty when the line has none.
ACE_CString nameOf(const ACE_CString& line);

// Takes the field at the front of rest: true with the text up to the next
// "|", which is dropped with it; false when no "|" follows (field and rest
// untouched).
bool takeField(ACE_CString& rest, ACE_CString& field);

// True when the text cannot stand as one field: it holds "|", CR, LF or NUL.
bool breaksLine(const ACE_CString& text);

// The position of the first line whose name is the given one; -1 when none.
int findLine(const std::vector<ACE_CString>& lines, const ACE_CString& name);

// The file of a storage directory ("/" joins them); empty for an empty directory.
ACE_CString fileIn(const ACE_CString& directory, const char* name);

}  // namespace indexline

#endif
