/*
 * Decodes the first bytes when built, then on each read refills the decoded buffer from 128 KiB
 * raw blocks whenever it runs out, copying out only what fits the caller's span.
 */
#include "Utf16Stream.h"

#include <algorithm>
#include <cstring>

namespace qv::source {
namespace {
constexpr std::size_t kRawBlock = std::size_t{128} << 10;
} // namespace

Utf16Stream::Utf16Stream(std::unique_ptr<ByteStream> raw, text::ByteOrder order, std::string_view firstBytes, bool rawAtEnd)
    : raw_(std::move(raw)), decoder_(order)
{
    // Without a raw stream the first bytes are the last input.
    decode(reinterpret_cast<const std::uint8_t*>(firstBytes.data()), firstBytes.size(), rawAtEnd || !raw_);
}

void Utf16Stream::decode(const std::uint8_t* in, std::size_t size, bool last)
{
    decodedAll_ = last;
    // Sized for the worst case first, then cut to what the decoder wrote.
    decoded_.resize(text::Utf16Decoder::MaxOutput(size));
    decoded_.resize(decoder_.decode(in, size, decoded_.data(), last));
    decodedAt_ = 0;
}

std::size_t Utf16Stream::read(std::span<std::uint8_t> out)
{
    // A loop, since a decode may yield no bytes.
    while (decodedAt_ == decoded_.size()) {
        if (decodedAll_)
            return 0;
        block_.resize(kRawBlock);
        const std::size_t n = raw_->read(block_);
        error_ = raw_->error();
        // A raw read of zero marks the final decode; after it, read returns 0.
        decode(block_.data(), n, n == 0);
    }
    const std::size_t n = std::min(out.size(), decoded_.size() - decodedAt_);
    std::memcpy(out.data(), decoded_.data() + decodedAt_, n);
    decodedAt_ += n;
    return n;
}

} // namespace qv::source
