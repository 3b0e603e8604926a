/*
 * Writes what the run finds to standard output as TAB-separated rows, and its problems to standard
 * error. The run calls row for each file with matches and archiveError for a damaged archive. The
 * rows are kept for the export only when keepRows is set. Each method checks out_.failed() first,
 * and a failed write asks the run to stop through stop, which does nothing until stopsOnFailure
 * has given it the run.
 */
#include "ConsoleSink.h"

#include "search/RunTexts.h"

#include <cstdio>
#include <cstring>

namespace qv::cli {
namespace {

void writeField(std::string& line, const std::string& field, bool last = false)
{
    line += field;
    line += last ? '\n' : '\t';
}

} // namespace

void UnreadableList::add(const std::string& path, int error)
{
    std::lock_guard lock(mutex_);
    // insert().second is false for a path already told, so a folder met by two walks is printed
    // once. The mutex serialises the run's threads.
    if (told_.insert(path).second && !out_.failed())
        std::fprintf(stderr, "qvsearch: %s: %s\n", path.c_str(), std::strerror(error));
}

bool UnreadableList::empty() const
{
    std::lock_guard lock(mutex_);
    return told_.empty();
}

void ConsoleSink::archiveError(const std::string& archive, const std::string&, bool zip)
{
    ++archiveErrors_;
    if (!out_.failed())
        message(out_, ArchiveErrorCaption(zip), ArchiveErrorText(archive, zip));
}

void ConsoleSink::row(FileRow row, std::vector<MatchLine> lines)
{
    if (out_.failed())
        return;
    std::string line;
    for (int f = 0; f < kRowFieldCount; ++f)
        writeField(line, RowFieldText(row, static_cast<RowField>(f), dates_));
    // For a file outside an archive the copy is empty, so the row ends in a TAB and then a
    // newline.
    writeField(line, row.extractedCopy, true);
    if (!out_.write(line) || !writeLines(lines))
        return stop();
    if (keepRows_)
        rows_.push_back(std::move(row));
}

bool ConsoleSink::writeLines(const std::vector<MatchLine>& lines)
{
    std::string line;
    for (const MatchLine& m : lines) {
        // One output line per match: line breaks inside a binary file's context become blanks.
        std::string text = m.text;
        for (char& c : text)
            if (c == '\n' || c == '\r')
                c = ' ';
        line.assign(1, '\t');
        writeField(line, LineNumberText(m));
        writeField(line, text, true);
        if (!out_.write(line))
            return false;
    }
    return true;
}

void ConsoleSink::message(Output& out, const std::string& caption, const std::string& text)
{
    // Flushing first puts the rows already buffered ahead of the message when both reach the same
    // terminal.
    out.flush();
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void ConsoleSink::stop()
{
    if (run_ != nullptr)
        run_->requestStop();
}

} // namespace qv::cli
