#pragma once

#include "ByteStream.h"
#include "os/UniqueFd.h"

#include <cstdint>

namespace qv::source {

// Bytes [from, to) of a file, by positional reads, so that several streams can share one
// descriptor, each over its own stretch. A file that ends sooner ends the stream there.
class FileStream final : public ByteStream {
public:
    FileStream(os::UniqueFd fd, std::uint64_t from, std::uint64_t to = UINT64_MAX);
    // The descriptor stays the caller's.
    FileStream(int fd, std::uint64_t from, std::uint64_t to = UINT64_MAX);

    std::size_t read(std::span<std::uint8_t> out) override;

private:
    os::UniqueFd owned_;
    int fd_;
    std::uint64_t pos_;
    std::uint64_t end_;
};

} // namespace qv::source
