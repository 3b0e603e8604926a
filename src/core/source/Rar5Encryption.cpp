#include "Rar5Encryption.h"

#include <array>
#include <optional>
#include <vector>

namespace qv::source {
namespace {

constexpr std::uint64_t kFileHeader = 2;
constexpr std::uint64_t kEncryptionHeader = 4;
constexpr std::uint64_t kEndHeader = 5;
constexpr std::uint64_t kHasExtra = 0x01;
constexpr std::uint64_t kHasData = 0x02;
constexpr std::uint64_t kEncryptionRecord = 0x01;
constexpr std::size_t kMaxHeader = std::size_t{2} << 20; // the format's own bound on a header

// The variable-length integers of the format: seven bits a byte, low first.
class VintReader {
public:
    VintReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { }
    std::optional<std::uint64_t> next()
    {
        std::uint64_t v = 0;
        for (int shift = 0; pos_ < size_ && shift < 64; shift += 7) {
            const std::uint8_t b = data_[pos_++];
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return v;
        }
        return std::nullopt;
    }
    [[nodiscard]] std::size_t pos() const { return pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Whether a file header's extra area (its last `extra` bytes) holds an encryption record. Each
// record: its size (counted from its type on), its type, its data.
bool hasEncryptionRecord(const std::vector<std::uint8_t>& header, std::uint64_t extra)
{
    if (extra > header.size())
        return false;
    const std::uint8_t* area = header.data() + header.size() - extra;
    for (std::uint64_t pos = 0; pos < extra;) {
        VintReader record(area + pos, static_cast<std::size_t>(extra - pos));
        const auto size = record.next();
        const std::uint64_t typeAt = pos + record.pos();
        const auto type = record.next();
        if (!size || !type)
            return false;
        if (*type == kEncryptionRecord)
            return true;
        pos = typeAt + *size;
    }
    return false;
}

} // namespace

std::set<std::uint64_t> Rar5EncryptedFiles(const std::function<std::size_t(std::uint64_t, std::uint8_t*, std::size_t)>& read)
{
    std::set<std::uint64_t> encrypted;
    std::uint64_t at = 8; // past the signature
    std::uint64_t file = 0;
    std::array<std::uint8_t, 16> start{}; // the CRC and the size (three bytes at most, for the bound)
    for (;;) {
        // The header's size comes after its CRC, in at most three bytes for the format's bound.
        const std::size_t got = read(at, start.data(), 4 + 3);
        VintReader sizeOf(start.data() + 4, got > 4 ? got - 4 : 0);
        const auto size = sizeOf.next();
        if (!size || *size == 0 || *size > kMaxHeader)
            return encrypted;
        std::vector<std::uint8_t> header(static_cast<std::size_t>(*size));
        const std::uint64_t body = at + 4 + sizeOf.pos();
        if (read(body, header.data(), header.size()) != header.size())
            return encrypted;
        VintReader fields(header.data(), header.size());
        const auto type = fields.next();
        const auto flags = fields.next();
        if (!type || !flags)
            return encrypted;
        if (*type == kEncryptionHeader)
            return {kAllRar5Files};
        if (*type == kEndHeader)
            return encrypted;
        const auto extra = (*flags & kHasExtra) != 0 ? fields.next() : std::optional<std::uint64_t>(0);
        const auto data = (*flags & kHasData) != 0 ? fields.next() : std::optional<std::uint64_t>(0);
        if (!extra || !data)
            return encrypted;
        if (*type == kFileHeader) {
            if (hasEncryptionRecord(header, *extra))
                encrypted.insert(file);
            ++file;
        }
        at = body + header.size() + *data;
    }
}

} // namespace qv::source
