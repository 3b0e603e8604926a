/*
 * Loads the report export module at run time with dlopen and hands it the finished run as a
 * reports::ExportJob. loadExportModule finds the program's folder through /proc/self/exe, tries
 * the module there and then under QV_EXPORT_MODULE_DIR, and looks up kExportSymbol. ExportReport
 * fills the job from the options, the settings and the verdict, calls the entry point, and prints
 * the reason it gives back on failure. The rows go by pointer, so they must outlive the call.
 */
#include "ExportLoader.h"

#include "os/EndRequests.h"
#include "os/FileKind.h"
#include "reports/ExportModule.h"
#include "text/PathParts.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace qv::cli {
namespace {

// The export module: beside the program in the build tree, in its library folder installed
// (QV_EXPORT_MODULE_DIR, relative to the program's folder, is known when the build is set up).
reports::ExportFunction loadExportModule()
{
    char self[4096];
    // readlink does not add a terminating NUL, so the string is built from n. When it fails, the
    // folder of "." is used.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string dir = text::FolderOf(n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("."));
    void* module = nullptr;
    std::string problem;
    for (const std::string& candidate : {dir + reports::kExportModule, dir + QV_EXPORT_MODULE_DIR "/" + reports::kExportModule}) {
        // Kept loaded to the end: Qt does not unload cleanly.
        if ((module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr)
            break;
        // Only the first dlerror text is kept, the one for the module beside the program.
        if (problem.empty())
            problem = ::dlerror();
    }
    const auto run = module != nullptr ? reinterpret_cast<reports::ExportFunction>(::dlsym(module, reports::kExportSymbol)) : nullptr;
    if (run == nullptr)
        std::fprintf(stderr, "qvsearch: cannot load the report export (%s)\n", problem.empty() ? "no entry point" : problem.c_str());
    return run;
}

} // namespace

bool ExportReport(const Options& o, const Settings& s, const RequestVerdict& verdict, std::vector<FileRow>& rows)
{
    const auto run = loadExportModule();
    if (run == nullptr)
        return false;
    reports::ExportJob job;
    job.rows = &rows;
    job.searchText = o.request.SearchText;
    job.pattern = verdict.pattern;
    job.caseSensitive = o.request.Case;
    job.maxMatchLen = s.preferences.MaxMatchLen;
    job.maxMatches = s.preferences.MaxMatches;
    job.printFontName = s.preferences.PrintFontName;
    job.printFontSize = s.preferences.PrintFontSize;
    job.dateTimeFormat = s.dateTimeFormat;
    job.locale = s.locale;
    // With only file targets, the report names the current folder.
    job.folder = o.targets.folders.empty() ? os::CurrentDirectory() : o.targets.folders.front();
    job.fileSpecs = o.request.FileSpecs;
    job.fileName = o.exportFile;
    job.allMatches = o.reportAllMatches;
    // The module can poll this during a long write to stop once an end signal has arrived.
    job.stopRequested = [] { return os::EndRequests::Received() != 0; };
    std::string failure;
    if (!run(&job, &failure)) {
        std::fprintf(stderr, "Error: %s\n", failure.c_str());
        return false;
    }
    return true;
}

} // namespace qv::cli
