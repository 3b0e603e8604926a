#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::source {

// The bytes of a text, front to back: a file's or a stretch of one, the decoding of another
// stream. The line search and the buffer search read every text through one, so a new way of
// reading a file is a new stream and nothing else changes.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Up to out.size() bytes (at least one while the text goes on); 0 at its end, or after a
    // read that failed.
    virtual std::size_t read(std::span<std::uint8_t> out) = 0;
    // The error number of a read that failed (0 when none did): what came before it is the text.
    [[nodiscard]] int error() const { return error_; }

protected:
    int error_ = 0;
};

} // namespace qv::source
