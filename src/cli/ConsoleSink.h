#pragma once

#include "Output.h"
#include "search/DateTimeFormat.h"
#include "search/SearchRun.h"
#include "search/SearchSink.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qv::cli {

// Files and folders that could not be read, each told once on standard error (several walks may
// meet the same one), from whichever thread of the run meets it.
class UnreadableList {
public:
    explicit UnreadableList(const Output& out) : out_(out) { }

    void add(const std::string& path, int error);
    [[nodiscard]] bool empty() const;

private:
    const Output& out_;
    mutable std::mutex mutex_;
    std::set<std::string> told_;
};

// Prints to the terminal what the window would show. Once the output fails, the run is asked to
// stop and nothing more is written.
class ConsoleSink final : public SearchSink {
public:
    ConsoleSink(const DateTimeFormat& dates, bool keepRows, Output& out) : dates_(dates), keepRows_(keepRows), out_(out) { }

    void stopsOnFailure(SearchRun& run) { run_ = &run; }

    void progress(const RunProgress&) override { }
    void archiveError(const std::string& archive, const std::string& detail, bool zip) override;
    void finished(const RunSummary& summary) override { summary_ = summary; }
    void row(FileRow row, std::vector<MatchLine> lines) override;

    // What the window shows in a message box; the rows so far come first.
    static void message(Output& out, const std::string& caption, const std::string& text);

    [[nodiscard]] std::vector<FileRow>& rows() { return rows_; }
    [[nodiscard]] const RunSummary& summary() const { return summary_; }
    [[nodiscard]] int archiveErrors() const { return archiveErrors_; }

private:
    bool writeLines(const std::vector<MatchLine>& lines);
    void stop();

    const DateTimeFormat& dates_;
    bool keepRows_;
    Output& out_;
    SearchRun* run_ = nullptr;
    std::vector<FileRow> rows_;
    RunSummary summary_;
    int archiveErrors_ = 0;
};

} // namespace qv::cli
