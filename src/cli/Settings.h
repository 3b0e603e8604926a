#pragma once

#include "CommandLine.h"
#include "os/LocaleInfo.h"
#include "store/PreferenceSet.h"

#include <string>

namespace qv::cli {

// What a search reads besides the command line: the stored preferences (with the options that
// override them), the locale and the date format.
struct Settings {
    PreferenceSet preferences;
    os::LocaleInfo locale;
    std::string dateTimeFormat;
};

// Reads the settings store the window writes (telling on standard error where an unreadable one
// was kept) and applies the options that override it.
Settings LoadSettings(const Options& options);

} // namespace qv::cli
