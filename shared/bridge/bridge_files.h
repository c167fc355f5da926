#pragma once
// The file rules of the bridge commands: where a page's path points and what
// a written text file holds.
#include <optional>
#include <string>
#include <string_view>

#include "shared/base/ustring.h"

namespace vantrel {

// A path given by a page: used unchanged when absolute ("X:..." or "\\..."),
// otherwise made relative to `appFolder` (which ends with a backslash) with
// every "/" turned into "\"; nothing else is normalised.
ustring ResolveBridgePath(const ustring& path, const ustring& appFolder);

// False for a path no file command may act on: one holding a NUL (which
// would cut it, or split it into several for the shell's operations) or a
// wildcard ("*" anywhere, "?" anywhere but in a leading "\\?\" prefix).
bool IsPlainPagePath(const ustring& path);

// The folder part of a file path (up to its last "\" or "/"), empty if none.
ustring FolderOfFilePath(const ustring& path);

// The bytes of a text file: the UTF-8 byte-order mark, then every line of
// `contents` (split at CR LF, CR and LF; a NUL ends the text) in UTF-8, each
// followed by CR LF.
std::string TextFileBytes(const ustring& contents);
// The same from UTF-8 text; bytes that are not UTF-8 are written as U+FFFD,
// as their UTF-16 reading would give. Costs one copy: the result.
std::string TextFileBytes(std::string_view utf8Contents);

// The text of a text file: UTF-8 with or without its byte-order mark, or
// UTF-16 (either byte order) with its mark; nothing for other bytes.
std::optional<ustring> DecodeTextFile(std::string_view bytes);

// The text as it is when it is UTF-8; bytes that are not are written as
// U+FFFD, as their UTF-16 reading would give.
std::string ValidUtf8(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace vantrel
