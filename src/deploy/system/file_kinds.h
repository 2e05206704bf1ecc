#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace launchwright {

// The kinds of file the engine meets, as the system names them (a mode's
// format bits, a listing's d_type) and as its messages name them.

// The d_type of a file mode: DT_UNKNOWN for a kind without one.
unsigned char type_of_mode(mode_t mode);

// The kind of a file that is not a regular one, for messages: "a folder",
// "a named pipe", "a socket", "a character device", "a block device", or
// "a special file".
QString kind_of_mode(unsigned int mode);

// The kind of a listing's entry that is neither a file, a folder nor a link
// ("a named pipe", "a socket", "a character device", "a block device"), or
// nothing for any other d_type.
std::optional<QString> special_kind_of_type(unsigned char type);

} // namespace launchwright
