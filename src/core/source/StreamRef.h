#pragma once

#include "ByteStream.h"

namespace qv::source {

// Another stream, read through without owning it: for a reader that takes its stream over when
// the stream must outlive it.
class StreamRef final : public ByteStream {
public:
    explicit StreamRef(ByteStream& inner) : inner_(inner) { }

    std::size_t read(std::span<std::uint8_t> out) override
    {
        const std::size_t n = inner_.read(out);
        error_ = inner_.error();
        return n;
    }

private:
    ByteStream& inner_;
};

} // namespace qv::source
