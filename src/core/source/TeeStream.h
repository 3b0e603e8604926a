#pragma once

#include "ByteStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv::source {

// A stream read through that can keep its bytes, up to a bound: a member searched as it comes
// out of its archive, whose copy is written afterwards only if its row needs one. Past the bound
// the bytes are no longer kept (the copy then needs the member read again), so memory stays
// bounded whatever the member's size. It keeps nothing until told to: a small member's bytes
// are at hand anyway.
class TeeStream final : public ByteStream {
public:
    // `kept` holds the bytes (its room is reused from member to member).
    TeeStream(std::unique_ptr<ByteStream> inner, std::string& kept, std::size_t bound);

    std::size_t read(std::span<std::uint8_t> out) override;
    // Keeps the bytes from here on, after those read already (`readSoFar`).
    void keep(std::string_view readSoFar);

    // All the bytes read are kept.
    [[nodiscard]] bool whole() const { return keeping_ && whole_; }
    [[nodiscard]] std::string_view kept() const { return kept_; }
    // Bytes read so far.
    [[nodiscard]] std::uint64_t total() const { return total_; }

private:
    std::unique_ptr<ByteStream> inner_;
    std::string& kept_;
    std::size_t bound_;
    std::uint64_t total_ = 0;
    bool keeping_ = false;
    bool whole_ = true;
};

} // namespace qv::source
