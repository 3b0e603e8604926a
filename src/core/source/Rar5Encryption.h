#pragma once

#include <cstdint>
#include <functional>
#include <set>

namespace qv::source {

// Which files of a RAR 5 archive are encrypted, by their place among its file headers (the
// first is 0): libarchive 3.6 reads such a file's encrypted bytes as if they were its content,
// and does not say it is encrypted. Walks the archive's block headers only (their sizes skip the
// data). `read(offset, buffer, size)` reads raw bytes of the archive and says how many it got.
// An archive whose headers are themselves encrypted has every file encrypted (the set holds
// kAll). Stops quietly at anything it cannot read: libarchive then says what is wrong.
std::set<std::uint64_t> Rar5EncryptedFiles(const std::function<std::size_t(std::uint64_t, std::uint8_t*, std::size_t)>& read);

inline constexpr std::uint64_t kAllRar5Files = UINT64_MAX;

} // namespace qv::source
