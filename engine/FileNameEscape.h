#pragma once

#include <string>
#include <string_view>

// Names in lines of digests are escaped as coreutils does (md5sum --tag and the GNU sum-file
// form), so a name holding a line break cannot forge a line of its own: a backslash becomes
// \\, a line feed \n and a carriage return \r, and the line that holds such a name begins
// with one backslash, which tells readers to undo the escapes.

// True when the name holds a backslash, a line feed or a carriage return.
bool FileNameNeedsEscape(std::string_view name);
// The name with those three characters escaped; other bytes are kept as they are.
std::string EscapeFileName(std::string_view name);
