#pragma once

#include "ByteStream.h"

#include <memory>
#include <string>

namespace qv::source {

// Bytes read from a stream already, then the rest of it: a stream that cannot go back, given
// again from its start.
class PrefixedStream final : public ByteStream {
public:
    PrefixedStream(std::string prefix, std::unique_ptr<ByteStream> rest) : prefix_(std::move(prefix)), rest_(std::move(rest)) { }

    std::size_t read(std::span<std::uint8_t> out) override;

private:
    std::string prefix_;
    std::size_t at_ = 0;
    std::unique_ptr<ByteStream> rest_;
};

} // namespace qv::source
