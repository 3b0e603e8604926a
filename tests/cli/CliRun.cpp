/*
 * Helpers for the command-line tests: they build How settings, run the qvsearch binary through the
 * shell in a chosen folder, and take its output apart. qvsearch sends standard output, standard
 * error and the exit status to files under scratch(). Those files are deleted before each run and
 * read back into a CliRun. fields, outputLines and rowNames then split that text into lines,
 * TAB-separated fields and the names of the files that have rows.
 */
#include "cli/CliRun.h"

#include "support/Process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstdio>

namespace qvtest {

How withEnv(std::string env)
{
    How how;
    how.env = std::move(env);
    return how;
}

How outputTo(std::string redirection)
{
    How how;
    how.stdoutTo = std::move(redirection);
    return how;
}

How asNobody()
{
    How how;
    how.asNobody = true;
    return how;
}

std::string quote(const std::string& s)
{
    return shellQuote(s);
}

const TempDir& scratch()
{
    // One folder for the whole test process. The chmod is repeated on every call, so a run as
    // nobody can still write its output and registry there.
    static const TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    return dir;
}

CliRun qvsearch(const TempDir& dir, const std::vector<std::string>& args, const How& how)
{
    const std::string out = scratch().path() + "out", err = scratch().path() + "err", status = scratch().path() + "status";
    // Removed first, so a run that fails to write one of these files cannot leave an earlier run's
    // content behind.
    for (const std::string& f : {out, err, status})
        std::remove(f.c_str());
    // The run's own assignments come last, so they win.
    std::string cmd = "cd " + quote(dir.path()) + " && (QUORVANE_REGISTRY=" + quote(scratch().path() + "registry.db") + " LANG=C " +
                      how.env + " " + quote(QVSEARCH_PATH);
    for (const auto& a : args)
        cmd += " " + quote(a);
    // The status from inside, so that a pipe after qvsearch does not hide it.
    cmd += " 2>" + quote(err) + "; echo $? >" + quote(status) + ")" + (how.stdoutTo.empty() ? " >" + quote(out) : " " + how.stdoutTo);
    const auto shell = [&cmd] { return std::system(cmd.c_str()); };
    if (how.asNobody)
        asNobody(shell);
    else
        shell();
    const std::string code = readFile(status);
    // A missing or empty status file gives -1, which no real exit status can be.
    return CliRun{code.empty() ? -1 : std::stoi(code), readFile(out), readFile(err)};
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> f;
    std::size_t pos = 0;
    for (;;) {
        const auto tab = line.find('\t', pos);
        // For the last field tab is npos, and substr takes the rest of the line. So "a\tb" gives
        // {"a","b"} and an empty line gives {""}.
        f.push_back(line.substr(pos, tab - pos));
        if (tab == std::string::npos)
            return f;
        pos = tab + 1;
    }
}

std::vector<std::string> outputLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < out.size()) {
        const auto lf = out.find('\n', pos);
        lines.push_back(out.substr(pos, lf - pos));
        pos = lf + 1;
    }
    return lines;
}

std::vector<std::string> rowNames(const std::string& out)
{
    std::vector<std::string> names;
    for (const std::string& line : outputLines(out))
        if (!line.empty() && line[0] != '\t')
            names.push_back(fields(line)[0]);
    return names;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace qvtest
