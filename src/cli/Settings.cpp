/*
 * Builds Settings by loading the stored preferences from the default hive, letting --max-matches
 * and --max-match-len replace the stored values, then reading the system locale and the date
 * format chosen for it.
 */
#include "Settings.h"

#include "os/SystemLocale.h"
#include "search/DateTimeFormat.h"
#include "store/RegistryHive.h"

#include <algorithm>
#include <cstdio>

namespace qv::cli {

Settings LoadSettings(const Options& options)
{
    Settings settings;
    RegistryHive hive(RegistryHive::DefaultPath());
    hive.onSetAside = [](const std::string& keptAs) {
        std::string text = SetAsideText(keptAs);
        // The newlines become blanks, so the notice stays on one line of standard error.
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::fprintf(stderr, "qvsearch: %s\n", text.c_str());
    };
    LoadPreferences(hive, settings.preferences);
    if (options.maxMatches)
        settings.preferences.MaxMatches = *options.maxMatches;
    if (options.maxMatchLen)
        settings.preferences.MaxMatchLen = *options.maxMatchLen;
    settings.locale = os::SystemLocaleInfo();
    settings.dateTimeFormat = ChooseDateTimeFormat(settings.locale, "");
    return settings;
}

} // namespace qv::cli
