/*
 * Loads each preference from one registry key, falling back to a default-constructed set's values,
 * and saves them in a fixed order between BeginWrites and EndWrites. Loading still works when the
 * key cannot be opened: every read on an absent key yields its fallback. Saving stops at the first
 * failing write, after closing the bracket. A last function builds the message shown when the
 * settings could not be read.
 */
#include "PreferenceSet.h"

#include "os/Executables.h"

#include <functional>
#include <optional>

namespace qv {
namespace {

// A string value; a value of another type reads like a missing one.
std::string readString(std::optional<RegistryKey>& key, std::string_view name)
{
    // An absent key gives an empty string, which callers treat as missing.
    return key ? key->ReadString(name).valueOr({}) : std::string();
}

void readInteger(std::optional<RegistryKey>& key, std::string_view name, std::int32_t& field, std::int32_t fallback)
{
    // An absent key and an unusable value both give the fallback.
    field = key ? key->ReadInteger(name).valueOr(fallback) : fallback;
}

void loadString(std::optional<RegistryKey>& key, std::string_view name, std::string& field, const std::string& fallback)
{
    // An empty stored string takes the fallback too, so these names never load empty.
    field = readString(key, name);
    if (field.empty())
        field = fallback;
}

} // namespace

PreferenceSet PreferenceSet::Defaults()
{
    PreferenceSet p;
    p.Editor = os::DefaultEditor();
    return p;
}

void LoadPreferences(RegistryHive& hive, PreferenceSet& prefs)
{
    const PreferenceSet d; // the default editor is looked up only when none is stored
    // Opened with false, unlike the save's true; when it cannot be opened every value takes its
    // fallback.
    std::optional<RegistryKey> key = hive.OpenKey(kQuorvaneKey, false);
    loadString(key, "MatchFontName", prefs.MatchFontName, d.MatchFontName);
    loadString(key, "ViewerFontName", prefs.ViewerFontName, d.ViewerFontName);
    loadString(key, "PrintFontName", prefs.PrintFontName, d.PrintFontName);
    prefs.Editor = readString(key, "Editor");
    // A missing or empty editor is looked up afresh on each load.
    if (prefs.Editor.empty())
        prefs.Editor = os::DefaultEditor();
    // StartupDir has no fallback: an empty value stays empty.
    prefs.StartupDir = readString(key, "StartupDir");
    readInteger(key, "MatchFontSize", prefs.MatchFontSize, d.MatchFontSize);
    readInteger(key, "ViewerFontSize", prefs.ViewerFontSize, d.ViewerFontSize);
    readInteger(key, "PrintFontSize", prefs.PrintFontSize, d.PrintFontSize);
    readInteger(key, "MaxMatchLen", prefs.MaxMatchLen, d.MaxMatchLen);
    readInteger(key, "MaxMatches", prefs.MaxMatches, d.MaxMatches);
    readInteger(key, "ViewerTextColor", prefs.ViewerTextColor, d.ViewerTextColor);
    readInteger(key, "ViewerHighColor", prefs.ViewerHighColor, d.ViewerHighColor);
    // Stored as an integer; any nonzero value turns hints on, and a missing one means on.
    std::int32_t hint = 1;
    readInteger(key, "ShowHint", hint, 1);
    prefs.ShowHint = hint != 0;
}

Failure SavePreferences(RegistryHive& hive, const PreferenceSet& prefs)
{
    std::optional<RegistryKey> key = hive.OpenKey(kQuorvaneKey, true);
    // A key that cannot be opened is reported with the first value's name, as if its write had
    // failed.
    if (!key)
        return "Failed to set data for 'MaxMatchLen'";
    key->BeginWrites();
    // In this order; the first that fails ends the save, what was written before it stays.
    const auto integer = [&key](const char* name, std::int32_t v) { return [&key, name, v] { return key->WriteInteger(name, v); }; };
    const auto string = [&key](const char* name, const std::string& v) { return [&key, name, &v] { return key->WriteString(name, v); }; };
    const std::function<Failure()> writes[] = {
        integer("MaxMatchLen", prefs.MaxMatchLen),
        integer("MaxMatches", prefs.MaxMatches),
        integer("ShowHint", prefs.ShowHint ? 1 : 0),
        string("Editor", prefs.Editor),
        string("StartupDir", prefs.StartupDir),
        string("MatchFontName", prefs.MatchFontName),
        integer("MatchFontSize", prefs.MatchFontSize),
        string("ViewerFontName", prefs.ViewerFontName),
        integer("ViewerFontSize", prefs.ViewerFontSize),
        string("PrintFontName", prefs.PrintFontName),
        integer("PrintFontSize", prefs.PrintFontSize),
        integer("ViewerTextColor", prefs.ViewerTextColor),
        integer("ViewerHighColor", prefs.ViewerHighColor),
    };
    // A Failure that tests true is a failed write.
    for (const auto& write : writes)
        if (Failure failed = write()) {
            (void)key->EndWrites(); // keeps the values before it
            return failed;
        }
    // With every write done, the result of EndWrites is the save's result.
    return key->EndWrites();
}

std::string SetAsideText(const std::string& keptAs)
{
    std::string text = "Your settings could not be read, so the default settings are in use.";
    // Without a kept name only the first sentence is shown.
    if (!keptAs.empty())
        text += "\nThe unreadable settings file was kept as " + keptAs;
    return text;
}

} // namespace qv
