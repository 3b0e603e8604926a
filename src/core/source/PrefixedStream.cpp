/*
 * Gives the prefix bytes first, then forwards reads to the rest stream, copying its error after
 * each read.
 */
#include "PrefixedStream.h"

#include <algorithm>
#include <cstring>

namespace qv::source {

std::size_t PrefixedStream::read(std::span<std::uint8_t> out)
{
    if (at_ < prefix_.size()) {
        // A read never spans both parts.
        const std::size_t n = std::min(out.size(), prefix_.size() - at_);
        std::memcpy(out.data(), prefix_.data() + at_, n);
        at_ += n;
        return n;
    }
    if (!rest_)
        return 0;
    const std::size_t n = rest_->read(out);
    error_ = rest_->error();
    return n;
}

} // namespace qv::source
