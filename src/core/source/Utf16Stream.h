#pragma once

#include "ByteStream.h"
#include "text/Utf16Decoder.h"

#include <memory>
#include <string_view>
#include <vector>

namespace qv::source {

// UTF-16 text (with its byte-order mark) turned into UTF-8 as it is read: the first bytes, read
// already, then the rest of the raw stream, a block at a time. What does not fit a read waits
// for the next, so memory stays bounded whatever the text's size.
class Utf16Stream final : public ByteStream {
public:
    // `rawAtEnd`: the first bytes are the whole text.
    Utf16Stream(std::unique_ptr<ByteStream> raw, text::ByteOrder order, std::string_view firstBytes, bool rawAtEnd);

    std::size_t read(std::span<std::uint8_t> out) override;

private:
    void decode(const std::uint8_t* in, std::size_t size, bool last);

    std::unique_ptr<ByteStream> raw_;
    text::Utf16Decoder decoder_;
    std::vector<std::uint8_t> block_, decoded_;
    std::size_t decodedAt_ = 0;
    bool decodedAll_ = false;
};

} // namespace qv::source
