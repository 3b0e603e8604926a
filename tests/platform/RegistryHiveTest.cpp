// The registry store: type rules, sharing between processes, damage.
#include "store/RegistryHive.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using qv::RegistryHive;
using qv::RegType;

// Six values go in by three routes: the typed WriteString and WriteInteger, and WriteRaw, which
// stores any bytes under a given type tag. Reads then check that ReadString and ReadInteger each
// accept only their own type. A missing name reads as an empty string but fails as an integer.
TEST(RegistryHive, StringsAndIntegersByTheirTypes)
{
    qvtest::TempDir dir;
    // The folder "sub" does not exist yet; the first write must create it, and the check further
    // down expects owner-only permissions on it.
    RegistryHive hive(dir.path() + "sub/registry.db");
    // Opening with create false fails while no write has made the key.
    EXPECT_FALSE(hive.OpenKey("Software\\Quorvane", false)) << "no key before the first write";
    auto key = hive.OpenKey("Software\\Quorvane", true);
    ASSERT_TRUE(key);
    // Writes return std::nullopt on success and a message on failure, as the read-only test shows.
    EXPECT_EQ(key->WriteString("Editor", "\"/opt/my editor/ed\" -x"), std::nullopt);
    EXPECT_EQ(key->WriteInteger("MaxMatches", -7), std::nullopt);
    // The explicit length 12 keeps the zero byte and "tail" in the stored data, so the read below
    // really stops at that zero byte.
    EXPECT_EQ(key->WriteRaw("Expand", RegType::ExpandString, std::string("$HOME/x\0tail", 12)), std::nullopt);
    EXPECT_EQ(key->WriteRaw("Binary", RegType::Binary, "abc"), std::nullopt);
    // Two bytes tagged DWord, and digits tagged String, are both rejected by ReadInteger below: a
    // string is never converted to a number.
    EXPECT_EQ(key->WriteRaw("Short", RegType::DWord, "ab"), std::nullopt);
    EXPECT_EQ(key->WriteRaw("Text", RegType::String, "12"), std::nullopt);
    // Closing and reopening with create false shows the values were stored, not just held by this
    // key object.
    key->Close();
    // Masking with perms::all drops the special bits, so the comparison is on the nine rwx bits
    // only.
    EXPECT_EQ(std::filesystem::status(dir.path() + "sub").permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    key = hive.OpenKey("Software\\Quorvane", false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("Editor"), "\"/opt/my editor/ed\" -x");
    EXPECT_EQ(key->ReadInteger("MaxMatches"), -7);
    EXPECT_EQ(key->ReadString("Expand"), "$HOME/x"); // unexpanded, up to the first zero byte
    // Unlike ReadInteger, a missing name is not an error here.
    EXPECT_EQ(key->ReadString("Missing"), "");
    EXPECT_EQ(key->ReadString("Binary").reason(), "Invalid data type for 'Binary'");
    EXPECT_EQ(key->ReadString("MaxMatches").reason(), "Invalid data type for 'MaxMatches'");
    // Wrong length, wrong type and absent all give the same "Invalid data type" message from
    // ReadInteger.
    for (const char* unreadable : {"Short", "Text", "Missing"}) {
        EXPECT_FALSE(key->ReadInteger(unreadable)) << unreadable;
        EXPECT_EQ(key->ReadInteger(unreadable).reason(), "Invalid data type for '" + std::string(unreadable) + "'");
    }
}

TEST(RegistryHive, NamesAndDataAreBytes)
{
    qvtest::TempDir dir;
    RegistryHive hive(dir.path() + "r.db");
    auto key = hive.OpenKey("K", true);
    // The length 3 is given explicitly so the 0xFF and 0x01 bytes are taken exactly as written.
    const std::string name("n\xff\x01", 3);
    ASSERT_EQ(key->WriteString(name, "\x80\x7f\x01"), std::nullopt);
    EXPECT_EQ(key->ReadString(name), "\x80\x7f\x01");
}

TEST(RegistryHive, AValueWrittenByOneProcessIsReadByAnother)
{
    qvtest::TempDir dir;
    const std::string path = dir.path() + "r.db";
    ASSERT_EQ(qvtest::inChild([&] {
                  RegistryHive hive(path);
                  // The child reports 0 only if its write returned std::nullopt.
                  return hive.OpenKey("K", true)->WriteInteger("V", 42) ? 1 : 0;
              }),
              0);
    // A fresh hive in this process reads the file the child wrote.
    RegistryHive hive(path);
    EXPECT_EQ(hive.OpenKey("K", false)->ReadInteger("V"), 42);
}

// Writes the values A..J all equal to `n`, at once; false when any write failed.
bool saveSet(RegistryHive& hive, std::int32_t n)
{
    // A key that cannot be opened is taken as the store being busy, so it does not count as a
    // failed save.
    auto key = hive.OpenKey("K", true);
    if (!key)
        return true; // busy: nothing written, nothing failed
    // BeginWrites and EndWrites group the ten writes; the concurrency and kill tests rely on the
    // set being stored as a whole.
    key->BeginWrites();
    bool ok = true;
    for (char c = 'A'; c <= 'J'; ++c)
        ok = !key->WriteInteger(std::string(1, c), n) && ok;
    // EndWrites also returns a message on failure, so the save succeeds only if it and all ten
    // writes did.
    return !key->EndWrites() && ok;
}

// The stored set is whole: every value the same.
bool wholeSet(RegistryHive& hive)
{
    auto key = hive.OpenKey("K", false);
    if (!key)
        return false;
    // A missing A reads as -1, so a set with A absent but B..J present is not whole.
    const std::int32_t first = key->ReadInteger("A").valueOr(-1);
    for (char c = 'B'; c <= 'J'; ++c)
        if (key->ReadInteger(std::string(1, c)) != first)
            return false;
    return true;
}

// Two processes each save the full set 150 times, one with 1 and one with 2. Afterwards the store
// must hold all ten values from a single save.
TEST(RegistryHive, TwoProcessesSavingAtOnceLeaveOneWholeSet)
{
    qvtest::TempDir dir;
    const std::string path = dir.path() + "r.db";
    auto saver = [&](std::int32_t value) {
        // value is captured by copy because the outer lambda's parameter ends with that call; path
        // lives in the test's frame, so a reference to it is enough.
        return [&, value] {
            RegistryHive hive(path);
            for (int i = 0; i < 150; ++i)
                if (!saveSet(hive, value))
                    return 1;
            return 0;
        };
    };
    const pid_t a = ::fork();
    if (a == 0)
        ::_exit(saver(1)());
    const pid_t b = ::fork();
    if (b == 0)
        ::_exit(saver(2)());
    int sa = 0, sb = 0;
    ::waitpid(a, &sa, 0);
    ::waitpid(b, &sb, 0);
    // Each child exits with 0 only when none of its 150 saves failed.
    EXPECT_EQ(WEXITSTATUS(sa), 0);
    EXPECT_EQ(WEXITSTATUS(sb), 0);
    RegistryHive hive(path);
    EXPECT_TRUE(wholeSet(hive));
    const std::int32_t v = hive.OpenKey("K", false)->ReadInteger("A").valueOr(-1);
    // Whichever save came last decides the value, so both outcomes are accepted.
    EXPECT_TRUE(v == 1 || v == 2);
}

TEST(RegistryHive, AProcessKilledWhileSavingLeavesAHealthyStore)
{
    qvtest::TempDir dir;
    const std::string path = dir.path() + "r.db";
    {
        RegistryHive hive(path);
        // A first whole set of zeros gives wholeSet something to check, even if the first kill
        // lands before the child has saved anything.
        saveSet(hive, 0);
    }
    for (int round = 0; round < 5; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            RegistryHive hive(path);
            // The child saves forever and never returns; only the SIGKILL below ends it.
            for (std::int32_t n = 1;; ++n)
                saveSet(hive, n);
        }
        // The delays of 30, 47, 64, 81 and 98 ms make each kill land at a different point in a
        // save.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 17 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        RegistryHive hive(path);
        EXPECT_TRUE(wholeSet(hive)) << "round " << round;
        EXPECT_FALSE(std::filesystem::exists(path + ".corrupt")) << "the store was not damaged";
    }
    // This scan catches any name containing "corrupt", such as the suffixed r.db.corrupt-...
    // names, which the exact check above would miss.
    std::size_t asides = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        asides += e.path().filename().string().find("corrupt") != std::string::npos ? 1 : 0;
    EXPECT_EQ(asides, 0U);
}

TEST(RegistryHive, ADamagedOrEmptyStoreIsSetAsideAndAFreshOneUsed)
{
    for (const std::string& content :
         {std::string(""), std::string("this is not a database at all, not even close......"), std::string(4096, '\xAB')}) {
        qvtest::TempDir dir;
        const std::string path = dir.write("r.db", content);
        RegistryHive hive(path);
        std::vector<std::string> told;
        hive.onSetAside = [&told](const std::string& keptAs) { told.push_back(keptAs); };
        // Finding the file damaged, the hive moves it aside, so the key does not exist.
        EXPECT_FALSE(hive.OpenKey("K", false));
        // After that, writes go to a fresh store at the same path.
        EXPECT_EQ(hive.OpenKey("K", true)->WriteInteger("V", 5), std::nullopt);
        EXPECT_EQ(hive.OpenKey("K", false)->ReadInteger("V"), 5);
        std::string aside;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("r.db.corrupt-", 0) == 0)
                aside = e.path().string();
        ASSERT_FALSE(aside.empty()) << "kept aside for the user";
        // The set-aside file keeps the damaged bytes unchanged.
        EXPECT_EQ(qvtest::readFile(aside), content);
        EXPECT_EQ(told, std::vector<std::string>{aside}); // once
    }
}

TEST(RegistryHive, AStoreNamedRelativelyIsToldByItsFullPath)
{
    qvtest::TempDir dir;
    dir.write("r.db", "not a database");
    const std::string here = std::filesystem::current_path();
    // The working directory is switched so that the relative name "r.db" resolves inside dir.
    std::filesystem::current_path(dir.path());
    RegistryHive hive("r.db");
    std::string keptAs;
    hive.onSetAside = [&keptAs](const std::string& aside) { keptAs = aside; };
    hive.OpenKey("K", true);
    // The directory is restored before the check, so a failure does not leave later tests in dir.
    std::filesystem::current_path(here);
    // The callback gets an absolute path, not the relative name the hive was built with.
    EXPECT_TRUE(keptAs.starts_with(dir.path() + "r.db.corrupt-")) << keptAs;
}

TEST(RegistryHive, ADamagedStoreThatCannotBeMovedIsToldOnceAndLeftAsItIs)
{
    qvtest::TempDir dir;
    const std::string path = dir.write("r.db", "not a database");
    ::chmod(dir.path().c_str(), 0555);
    const int status = qvtest::asNobody([&] {
        RegistryHive hive(path);
        std::vector<std::string> told;
        hive.onSetAside = [&told](const std::string& keptAs) { told.push_back(keptAs); };
        // Neither reading nor creating may succeed on a store that stays damaged.
        if (hive.OpenKey("K", false) || hive.OpenKey("K", true))
            return 1;
        // The callback runs exactly once, with an empty string meaning the store was not moved
        // aside.
        return told == std::vector<std::string>{""} ? 0 : 2;
    });
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(status, 0);
    // The file is left byte for byte as it was.
    EXPECT_EQ(qvtest::readFile(path), "not a database");
}

TEST(RegistryHive, AReadOnlyStoreReadsButRefusesWrites)
{
    qvtest::TempDir dir;
    const std::string path = dir.path() + "r.db";
    // A temporary hive stores V=1 before the file and its folder are made read-only.
    ASSERT_EQ(RegistryHive(path).OpenKey("K", true)->WriteInteger("V", 1), std::nullopt);
    ::chmod(path.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0555);
    const int status = qvtest::asNobody([&] {
        RegistryHive hive(path);
        auto key = hive.OpenKey("K", false);
        if (!key)
            return 1;
        if (key->ReadInteger("V") != 1)
            return 2;
        const auto failed = key->WriteInteger("V", 2);
        if (!failed)
            return 4;
        // The distinct return codes show which step went wrong: 1 open, 2 read, 4 write not
        // refused, 3 wrong message.
        return *failed == "Failed to set data for 'V'" ? 0 : 3;
    });
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(status, 0);
    // The refused write left the stored value unchanged.
    EXPECT_EQ(RegistryHive(path).OpenKey("K", false)->ReadInteger("V"), 1);
}

// The path is chosen in this order: QUORVANE_REGISTRY as given, then XDG_CONFIG_HOME with
// Quorvane/registry.db, then HOME with .config/Quorvane/registry.db. Each later source is used
// only once the earlier variable is unset.
TEST(RegistryHive, DefaultPathFollowsTheEnvironment)
{
    ::setenv("QUORVANE_REGISTRY", "/x/r.db", 1);
    EXPECT_EQ(RegistryHive::DefaultPath(), "/x/r.db");
    ::unsetenv("QUORVANE_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(RegistryHive::DefaultPath(), "/cfg/Quorvane/registry.db");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(RegistryHive::DefaultPath(), "/home/u/.config/Quorvane/registry.db");
}

} // namespace
