#pragma once

#include "Output.h"
#include "search/SearchRequest.h"
#include "search/SearchRun.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::cli {

// What the command line asks for.
struct Options {
    SearchRequest request;
    SearchTargets targets;
    bool listLines = false;
    std::string exportFile;
    bool reportAllMatches = false;
    bool reportChosen = false;
    std::optional<std::int32_t> maxMatches;
    std::optional<std::int32_t> maxMatchLen;
    unsigned threads = 0;
    bool pathError = false; // a PATH that is missing or neither a file nor a folder
};

// What the arguments come to: options to search with, or the status to exit with at once (after
// the help, the version, or the message saying what is wrong).
struct Parsed {
    std::optional<Options> options;
    int status = 2;
};

// Options and operands in any order, as GNU programs take them. The help and the version go to
// `out`; what is wrong goes to standard error.
Parsed ParseCommandLine(int argc, char** argv, Output& out);

} // namespace qv::cli
