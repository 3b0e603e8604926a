// The main window's remembered geometry in the store: whole or not at all.
#include "store/WindowGeometry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Every field gets a value away from its default, including a negative Left and six column widths,
// so a round trip that dropped or mixed up any field would no longer compare equal.
qv::WindowGeometry sample()
{
    qv::WindowGeometry g;
    g.ScreenWidth = 1920;
    g.ScreenHeight = 1080;
    g.Left = -5;
    g.Top = 30;
    g.Width = 1400;
    g.Height = 900;
    g.Maximized = true;
    g.FileListHeight = 400;
    g.MatchListHeight = 230;
    g.FileListWidth = 1392;
    g.FileColumns = {180, 846, 60, 40, 80, 160};
    return g;
}

TEST(WindowGeometry, RoundTripsAndLeavesThePreferencesAlone)
{
    qvtest::TempDir dir;
    qv::RegistryHive hive(dir.path() + "r.db");
    // An empty hive has no geometry, so the load reports nullopt rather than a default geometry.
    EXPECT_EQ(qv::LoadWindowGeometry(hive), std::nullopt);
    ASSERT_EQ(qv::SaveWindowGeometry(hive, sample()), std::nullopt);
    EXPECT_EQ(qv::LoadWindowGeometry(hive), sample());
    // The save must write only the geometry key: opening kQuorvaneKey without creating it still
    // finds nothing.
    EXPECT_FALSE(hive.OpenKey(qv::kQuorvaneKey, false).has_value());
}

// Each row overwrites one stored value with a wrong type, or with a column list that is malformed
// or out of range, to show that the load rejects the whole geometry rather than keeping the good
// values.
TEST(WindowGeometry, AnyDamagedValueDropsTheWholeGeometry)
{
    const struct {
        const char* name;
        qv::RegType type;
        std::string data;
    } damage[] = {
        {"Width", qv::RegType::String, "1400"},
        {"Maximized", qv::RegType::Binary, std::string("\x01\x00", 2)},
        {"FileColumns", qv::RegType::DWord, std::string("\x01\x00\x00\x00", 4)},
        {"FileColumns", qv::RegType::String, "180,,60"},
        {"FileColumns", qv::RegType::String, "180,360,"},
        {"FileColumns", qv::RegType::String, "180;360"},
        {"FileColumns", qv::RegType::String, "99999999999"},
    };
    for (const auto& d : damage) {
        SCOPED_TRACE(std::string(d.name) + " = " + d.data);
        qvtest::TempDir dir;
        qv::RegistryHive hive(dir.path() + "r.db");
        ASSERT_EQ(qv::SaveWindowGeometry(hive, sample()), std::nullopt);
        // The damage is written after a good save, so this one value is the only thing wrong with
        // the stored geometry.
        ASSERT_EQ(hive.OpenKey(qv::kWindowGeometryKey, true)->WriteRaw(d.name, d.type, d.data), std::nullopt);
        EXPECT_EQ(qv::LoadWindowGeometry(hive), std::nullopt);
    }
}

} // namespace
