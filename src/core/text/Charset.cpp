#include "Charset.h"

#include <unicode/ucnv.h>

#include <memory>

namespace qv::text {

std::optional<std::string> ToUtf8(std::string_view bytes, const char* charset)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, void (*)(UConverter*)> from(ucnv_open(charset, &status), ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    // At most three bytes of UTF-8 for each input byte (a character of the BMP per byte at worst).
    std::string out(bytes.size() * 3 + 4, '\0');
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toAlgorithmic(UCNV_UTF8, from.get(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                         static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace qv::text
