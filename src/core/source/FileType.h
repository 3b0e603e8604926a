#pragma once

namespace qv::source {

// How a file is searched: text line by line, binary as one buffer.
enum class FileType { Text, Binary };

} // namespace qv::source
