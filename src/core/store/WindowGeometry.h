#pragma once

#include "RegistryHive.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// Where the main window was and how it was cut up when it last closed, kept in a key of its own
// beside the preferences (it is not one: nothing edits it but the window itself). Pixels, in the
// screen's coordinates.
struct WindowGeometry {
    std::int32_t ScreenWidth = 0; // the screen it was taken on
    std::int32_t ScreenHeight = 0;
    std::int32_t Left = 0; // the normal (not maximised) window's client area
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Maximized = false;
    std::int32_t FileListHeight = 0; // the two lists' shares of the height they split
    std::int32_t MatchListHeight = 0;
    std::int32_t FileListWidth = 0; // the file list's width when its columns were taken
    std::vector<std::int32_t> FileColumns; // the file list's column widths, left to right

    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

inline constexpr std::string_view kWindowGeometryKey = "Software\\Quorvane\\Window";

// Nothing when no geometry was stored, when a number is missing or of the wrong type, or when the
// column widths are not a list of numbers: a geometry is used whole or not at all.
std::optional<WindowGeometry> LoadWindowGeometry(RegistryHive& hive);

// Writes every value at once for other running copies.
[[nodiscard]] Failure SaveWindowGeometry(RegistryHive& hive, const WindowGeometry& geometry);

} // namespace qv
