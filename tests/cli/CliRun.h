#pragma once

#include "support/TempDir.h"

#include <string>
#include <vector>

namespace qvtest {

// What a run of qvsearch came to.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// How a run is made, beyond its arguments.
struct How {
    std::string env; // assignments before the command, "TMPDIR=..."
    std::string stdoutTo; // where standard output goes: a file of the run's own by default
    bool asNobody = false; // without root's rights, so permissions apply
};

How withEnv(std::string env);
How outputTo(std::string redirection);
How asNobody();
std::string quote(const std::string& s);

// Outside the searched folders and writable by anyone: the runs' output, and a private, empty
// registry, so the stored preferences give the defaults.
const TempDir& scratch();

// Runs qvsearch in `dir` (LANG=C unless `how` says otherwise) with the arguments.
CliRun qvsearch(const TempDir& dir, const std::vector<std::string>& args, const How& how = {});

// The TAB-separated fields of a line; the lines of an output; the names of the files with rows.
std::vector<std::string> fields(const std::string& line);
std::vector<std::string> outputLines(const std::string& out);
std::vector<std::string> rowNames(const std::string& out);
bool contains(const std::string& text, const std::string& part);

} // namespace qvtest
