/*
 * Formats and parses the Date/Time column's texts in one pattern. The tokens() scan is shared:
 * Format writes each token and fields() reads each one back, so a text written by a pattern parses
 * again under the same pattern and locale. The constructor replaces a pattern lacking "yyyy" with
 * the fallback, and ChooseDateTimeFormat derives the pattern from the locale. Format uses
 * localtime_r and Parse uses mktime, so both work in local time.
 */
#include "DateTimeFormat.h"

#include <cctype>

namespace qv {
namespace {

// The two spaces between date and time are literals, written and expected as they stand.
constexpr std::string_view kFallbackDate = "yyyy/mm/dd  h:mm";

bool startsWith(std::string_view s, std::size_t at, std::string_view token)
{
    return s.substr(at, token.size()) == token;
}

// Pads only a single character: 7 gives "07", while 10 or 100 are returned unchanged.
std::string twoDigits(int v)
{
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// The tokens of a pattern, read left to right; calls visit(kind, literal) for each.
enum class Token { Day, Month, Year, Hour, Minute, AmPm, DateSep, TimeSep, Literal };

// Order of tests matters: "am/pm" is checked first so its '/' is not taken as a date separator.
// "mm" is a month until an 'h' has been seen and a minute after it, so "dd/mm/yyyy  h:mm" yields
// Month, then Minute. A run such as "hh" gives two Hour tokens.
template <class Visit> void tokens(std::string_view p, Visit&& visit)
{
    bool afterHour = false;
    for (std::size_t i = 0; i < p.size();) {
        if (startsWith(p, i, "am/pm")) {
            visit(Token::AmPm, std::string_view());
            i += 5;
        } else if (startsWith(p, i, "yyyy")) {
            visit(Token::Year, std::string_view());
            i += 4;
        } else if (startsWith(p, i, "dd")) {
            visit(Token::Day, std::string_view());
            i += 2;
        } else if (startsWith(p, i, "mm")) {
            visit(afterHour ? Token::Minute : Token::Month, std::string_view());
            i += 2;
        } else if (p[i] == 'h') {
            visit(Token::Hour, std::string_view());
            afterHour = true;
            ++i;
        } else if (p[i] == '/') {
            visit(Token::DateSep, std::string_view());
            ++i;
        } else if (p[i] == ':') {
            visit(Token::TimeSep, std::string_view());
            ++i;
        } else {
            visit(Token::Literal, p.substr(i, 1));
            ++i;
        }
    }
}

// Any pattern containing "yyyy" is kept as is; otherwise the fallback is used, keeping am/pm. For
// example, "" gives "yyyy/mm/dd  h:mm" and "h:mmam/pm" gives "yyyy/mm/dd  h:mmam/pm".
std::string effective(const std::string& pattern)
{
    if (pattern.find("yyyy") != std::string::npos)
        return pattern;
    std::string p(kFallbackDate);
    if (pattern.find("am/pm") != std::string::npos)
        p += "am/pm";
    return p;
}

} // namespace

std::string ChooseDateTimeFormat(const os::LocaleInfo& locale, std::string current)
{
    // The clock is the locale's as it is now: an earlier choice's "am/pm" is not kept (nor added
    // twice when the date part stays).
    while (current.ends_with("am/pm"))
        current.resize(current.size() - 5);
    // Only the first letter counts, in either case: "d.M.yyyy" starts with 'd' and picks
    // "dd/mm/yyyy  h:mm". An empty pattern keeps current's date part.
    if (!locale.shortDatePattern.empty()) {
        switch (std::toupper(static_cast<unsigned char>(locale.shortDatePattern.front()))) {
        case 'M': current = "mm/dd/yyyy  h:mm"; break;
        case 'D': current = "dd/mm/yyyy  h:mm"; break;
        case 'Y': current = "yyyy/mm/dd  h:mm"; break;
        default: break;
        }
    }
    // Trailing "am/pm" was stripped above, so it is appended at most once.
    if (locale.twelveHourClock)
        current += "am/pm";
    return current;
}

DateTimeFormat::DateTimeFormat(std::string pattern, os::LocaleInfo locale) : pattern_(effective(pattern)), locale_(std::move(locale)) { }

std::string DateTimeFormat::Format(std::time_t t) const
{
    std::tm tm{};
    localtime_r(&t, &tm);
    // In 12-hour form, hour 0 prints 12, hour 13 prints 1, and hour 12 stays 12.
    const bool twelve = pattern_.find("am/pm") != std::string::npos;
    std::string out;
    tokens(pattern_, [&](Token k, std::string_view lit) {
        switch (k) {
        case Token::Day: out += twoDigits(tm.tm_mday); break;
        case Token::Month: out += twoDigits(tm.tm_mon + 1); break;
        // The year is not padded to four digits.
        case Token::Year: out += std::to_string(tm.tm_year + 1900); break;
        case Token::Hour: out += std::to_string(twelve ? (tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12) : tm.tm_hour); break;
        case Token::Minute: out += twoDigits(tm.tm_min); break;
        case Token::AmPm: out += tm.tm_hour < 12 ? "am" : "pm"; break;
        case Token::DateSep: out += locale_.dateSeparator; break;
        case Token::TimeSep: out += locale_.timeSeparator; break;
        case Token::Literal: out += lit; break;
        }
    });
    return out;
}

std::optional<DateTimeFormat::Fields> DateTimeFormat::fields(std::string_view text) const
{
    Fields f{0, 0, 0, 0, 0};
    bool pm = false, twelve = false, ok = true;
    std::size_t at = 0;
    // Reads at least one and at most maxDigits digits, so "7" and "07" both give 7. No digits at
    // all marks the text as not matching.
    auto number = [&](std::size_t maxDigits, int& value) {
        std::size_t n = 0;
        value = 0;
        while (at < text.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++n;
        }
        ok = ok && n > 0;
    };
    auto literal = [&](std::string_view s) {
        ok = ok && text.substr(at, s.size()) == s;
        at += s.size();
    };
    // The first mismatch clears ok, and every later token is then ignored.
    tokens(pattern_, [&](Token k, std::string_view lit) {
        if (!ok)
            return;
        switch (k) {
        case Token::Day: number(2, f.day); break;
        case Token::Month: number(2, f.month); break;
        case Token::Year: number(4, f.year); break;
        case Token::Hour: number(2, f.hour); break;
        case Token::Minute: number(2, f.minute); break;
        case Token::AmPm:
            twelve = true;
            if (text.substr(at, 2) == "am" || text.substr(at, 2) == "pm")
                pm = text.substr(at, 2) == "pm";
            else
                ok = false;
            at += 2;
            break;
        case Token::DateSep: literal(locale_.dateSeparator); break;
        case Token::TimeSep: literal(locale_.timeSeparator); break;
        case Token::Literal: literal(lit); break;
        }
    });
    // Text left over after the last token rejects the whole text. With am/pm the hour must be 1 to
    // 12.
    if (!ok || at != text.size() || f.day < 1 || f.day > 31 || f.month < 1 || f.month > 12 || f.hour > 23 || f.minute > 59 ||
        (twelve && (f.hour < 1 || f.hour > 12)))
        return std::nullopt;
    if (twelve)
        f.hour = (f.hour % 12) + (pm ? 12 : 0);
    return f;
}

std::optional<std::time_t> DateTimeFormat::Parse(std::string_view text) const
{
    const auto f = fields(text);
    if (!f)
        return std::nullopt;
    std::tm tm{};
    // Lets mktime decide whether daylight saving applies at that local time; seconds stay 0.
    tm.tm_isdst = -1;
    tm.tm_year = f->year - 1900;
    tm.tm_mon = f->month - 1;
    tm.tm_mday = f->day;
    tm.tm_hour = f->hour;
    tm.tm_min = f->minute;
    // mktime's -1 is also the last second of 1969, which no minute-exact text names.
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? std::nullopt : std::optional<std::time_t>(t);
}

} // namespace qv
