/*
 * Saves and loads the main window's geometry as values under a key of its own. One table of names
 * and member pointers drives both directions, so every integer is read under the name it was
 * written with; Maximized and the column list follow the table. Saving writes all the values in
 * one batch, and loading returns nothing unless every value reads.
 */
#include "WindowGeometry.h"

#include <charconv>
#include <utility>

namespace qv {
namespace {

// The integer values, in the order they are written.
constexpr std::pair<const char*, std::int32_t WindowGeometry::*> kIntegers[] = {
    {"ScreenWidth", &WindowGeometry::ScreenWidth},
    {"ScreenHeight", &WindowGeometry::ScreenHeight},
    {"Left", &WindowGeometry::Left},
    {"Top", &WindowGeometry::Top},
    {"Width", &WindowGeometry::Width},
    {"Height", &WindowGeometry::Height},
    {"FileListHeight", &WindowGeometry::FileListHeight},
    {"MatchListHeight", &WindowGeometry::MatchListHeight},
    {"FileListWidth", &WindowGeometry::FileListWidth},
};

// {180, 360, 60} gives "180,360,60"; an empty list gives "".
std::string columnsText(const std::vector<std::int32_t>& widths)
{
    std::string text;
    for (const std::int32_t w : widths)
        text += (text.empty() ? "" : ",") + std::to_string(w);
    return text;
}

// "180,360,60": every item a whole number, nothing else.
std::optional<std::vector<std::int32_t>> parseColumns(std::string_view text)
{
    std::vector<std::int32_t> widths;
    // Empty text gives an empty list. "180,,60", a trailing comma, a space or a number beyond 32
    // bits fail, while from_chars accepts a leading minus, so "-5" reads.
    while (!text.empty()) {
        std::int32_t w = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), w);
        if (error != std::errc())
            return std::nullopt;
        widths.push_back(w);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (!text.empty()) {
            if (text.front() != ',' || text.size() == 1)
                return std::nullopt;
            text.remove_prefix(1);
        }
    }
    return widths;
}

} // namespace

std::optional<WindowGeometry> LoadWindowGeometry(RegistryHive& hive)
{
    // create is off, so loading never makes the key.
    std::optional<RegistryKey> key = hive.OpenKey(kWindowGeometryKey, false);
    if (!key)
        return std::nullopt;
    WindowGeometry g;
    for (const auto& [name, field] : kIntegers) {
        const Outcome<std::int32_t> v = key->ReadInteger(name);
        if (!v)
            return std::nullopt;
        g.*field = *v;
    }
    const Outcome<std::int32_t> maximized = key->ReadInteger("Maximized");
    // A missing FileColumns reads as an empty string, which parses to no columns rather than
    // failing.
    const Outcome<std::string> columns = key->ReadString("FileColumns");
    if (!maximized || !columns)
        return std::nullopt;
    g.Maximized = *maximized != 0;
    auto widths = parseColumns(*columns);
    if (!widths)
        return std::nullopt;
    g.FileColumns = std::move(*widths);
    return g;
}

Failure SaveWindowGeometry(RegistryHive& hive, const WindowGeometry& geometry)
{
    std::optional<RegistryKey> key = hive.OpenKey(kWindowGeometryKey, true);
    // The message names ScreenWidth, the first value that would have been written.
    if (!key)
        return "Failed to set data for 'ScreenWidth'";
    key->BeginWrites();
    Failure failed;
    // After the first failure no more writes are tried, but EndWrites still runs so the batch is
    // closed; a write's failure is reported ahead of the commit's.
    for (const auto& [name, field] : kIntegers)
        if (!failed)
            failed = key->WriteInteger(name, geometry.*field);
    if (!failed)
        failed = key->WriteInteger("Maximized", geometry.Maximized ? 1 : 0);
    if (!failed)
        failed = key->WriteString("FileColumns", columnsText(geometry.FileColumns));
    Failure ended = key->EndWrites();
    return failed ? failed : ended;
}

} // namespace qv
