#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::text {

// The UTF-8 of text in a named 8-bit or multi-byte character set (ICU's names: "ibm-437",
// "windows-1252", ...); nothing when ICU does not know the set. Bytes the set has no character
// for become U+FFFD.
std::optional<std::string> ToUtf8(std::string_view bytes, const char* charset);

} // namespace qv::text
