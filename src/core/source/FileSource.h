#pragma once

#include "ByteStream.h"
#include "regex/TextSource.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace qv::source {

// A stream's text read front to back through a bounded window, for the buffer search. An optional
// filter rewrites each block as it arrives (it may drop bytes; positions then count the filtered
// text).
class FileSource final : public regex::TextSource {
public:
    using Filter = std::function<std::size_t(std::uint8_t* data, std::size_t size, bool first)>;

    static constexpr std::size_t kBlock = std::size_t{256} << 10;
    // Bytes the window keeps behind the scan, when it can, for looking back to a line start.
    static constexpr std::size_t kLookBack = std::size_t{1} << 20;
    static constexpr std::size_t kMaxWindow = std::size_t{32} << 20;

    // `firstBytes` were read from the stream already. A caller that reads text after text passes
    // `storage` to keep one buffer for all of them.
    FileSource(std::unique_ptr<ByteStream> stream, std::string_view firstBytes, bool atEof, Filter filter = {}, std::size_t block = kBlock,
               std::vector<std::uint8_t>* storage = nullptr);
    // `storage` already holds the first `filled` bytes read from the stream; it becomes the
    // window's buffer.
    FileSource(std::unique_ptr<ByteStream> stream, std::vector<std::uint8_t>& storage, std::size_t filled, bool atEof);

    [[nodiscard]] regex::TextWindow window() const override;
    bool advance(std::uint64_t keepFrom) override;
    // The error of a read that failed (0 when none did): what was read before it was searched.
    [[nodiscard]] int readError() const { return readErrno_; }

private:
    void append(std::size_t n);

    std::unique_ptr<ByteStream> stream_;
    Filter filter_;
    std::size_t block_;
    std::vector<std::uint8_t> own_;
    std::vector<std::uint8_t>& buf_;
    std::size_t size_ = 0;
    std::uint64_t base_ = 0;
    bool eof_;
    bool first_ = true;
    int readErrno_ = 0;
};

} // namespace qv::source
