// qvsearch: the search of the main window, from a terminal.
#include "CommandLine.h"
#include "ConsoleSink.h"
#include "ExportLoader.h"
#include "Output.h"
#include "Settings.h"
#include "os/EndRequests.h"
#include "os/TempBase.h"
#include "search/RunTexts.h"
#include "search/SearchRun.h"

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

using namespace qv::cli;

// The run's setup from the options and settings. The temporary folder is made only when an
// archive is to be extracted.
qv::RunSetup makeSetup(const Options& options, const Settings& settings, const qv::RequestVerdict& verdict,
                       std::optional<qv::os::TempBase>& temp, UnreadableList& unreadable)
{
    qv::RunSetup setup;
    setup.request = options.request;
    setup.regex = verdict.regex;
    setup.targets = options.targets;
    setup.maxMatchLen = settings.preferences.MaxMatchLen < 0 ? 0 : static_cast<std::uint64_t>(settings.preferences.MaxMatchLen);
    setup.listMatches = options.listLines;
    setup.maxMatches = settings.preferences.MaxMatches;
    setup.temporaryFolder = [&temp] {
        if (!temp)
            temp.emplace();
        return temp->path();
    };
    setup.unreadable = [&unreadable](const std::string& path, int error) { unreadable.add(path, error); };
    setup.threads = options.threads;
    return setup;
}

// Ended by a signal: what was found goes out, extracted files and the temporary folder go, and
// the program ends as the signal asked.
void endIfAsked(Output& out, const qv::RunSummary& summary, std::optional<qv::os::TempBase>& temp)
{
    if (const int signal = qv::os::EndRequests::Received()) {
        out.flush();
        qv::DeleteExtractionFolders(summary.extractionFolders);
        temp.reset();
        qv::os::EndRequests::EndAs(signal);
    }
}

// The summary, and the report when one was asked for; false when the report was not written.
// Once the output has failed nothing more is done: no summary, no export.
bool summarise(Output& out, const Options& options, const Settings& settings, const qv::RequestVerdict& verdict, ConsoleSink& sink)
{
    bool exported = options.exportFile.empty();
    if (out.flush()) {
        const qv::RunSummary& summary = sink.summary();
        if (auto text = qv::OutcomeText(summary.outcome()))
            ConsoleSink::message(out, "Message", *text);
        std::fprintf(stderr, "%s\n", qv::SummaryText(summary, settings.locale.decimalSeparator).c_str());
        // Before the extracted copies go: the matches report searches them again.
        if (!exported)
            exported = ExportReport(options, settings, verdict, sink.rows());
    }
    return exported;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away (a pipe into head) then shows as a failed write, which ends the run
    // quietly, rather than as a signal that kills the program before it cleans up after itself.
    std::signal(SIGPIPE, SIG_IGN);
    Output out;
    Parsed parsed = ParseCommandLine(argc, argv, out);
    if (!parsed.options)
        return parsed.status;
    const Options& options = *parsed.options;
    if (options.targets.folders.empty() && options.targets.files.empty())
        return 2;
    const Settings settings = LoadSettings(options);
    const qv::RequestVerdict verdict = qv::PrepareRequest(options.request);
    if (!verdict.accepted) {
        ConsoleSink::message(out, verdict.caption, verdict.message);
        return 2;
    }
    std::optional<qv::os::TempBase> temp;
    UnreadableList unreadable(out);
    const qv::DateTimeFormat dates(settings.dateTimeFormat, settings.locale);
    ConsoleSink sink(dates, !options.exportFile.empty(), out);
    qv::SearchRun run(makeSetup(options, settings, verdict, temp, unreadable), sink);
    sink.stopsOnFailure(run);
    // Ended by a signal (Ctrl+C, `kill`, a closed terminal): the run stops, a report being written
    // is removed, extracted files go; then the program ends as the signal asked.
    const qv::os::EndRequests endRequests([&run](int) { run.requestStop(); });
    run.run();
    endIfAsked(out, sink.summary(), temp);
    const bool exported = summarise(out, options, settings, verdict, sink);
    endIfAsked(out, sink.summary(), temp);
    qv::DeleteExtractionFolders(sink.summary().extractionFolders);
    const bool failed = options.pathError || !unreadable.empty() || sink.archiveErrors() > 0 || !exported || out.writeFailed();
    if (failed)
        return 2;
    return sink.summary().outcome() == qv::RunOutcome::Matches ? 0 : 1;
}
