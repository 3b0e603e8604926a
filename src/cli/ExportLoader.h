#pragma once

#include "CommandLine.h"
#include "Settings.h"
#include "search/FileRow.h"
#include "search/SearchRequest.h"

#include <vector>

namespace qv::cli {

// Writes the report of the run as the window's "Export to File" does, from the same rows in the
// order they were found, through the export module installed beside the program (loaded only
// now, so that a plain search never starts Qt). Returns false (after the message) when the
// module cannot be loaded or the file could not be written.
bool ExportReport(const Options& options, const Settings& settings, const RequestVerdict& verdict, std::vector<FileRow>& rows);

} // namespace qv::cli
