// The archive search on random bytes, read as an archive of every kind it knows: copies land
// inside their folder as plain files in real folders, nothing is a link, the bytes written stay
// within the bound, scratch files go, and every failure comes as a reason.
#include "os/TempBase.h"
#include "regex/Regex.h"
#include "search/ArchiveSearch.h"
#include "search/SearchRun.h"
#include "source/ArchiveReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "FAULT: %s %s\n", what, detail.c_str());
    std::abort();
}

struct Scratch {
    qv::os::TempBase base;
    std::string archive = base.path() + "input.tar.gz";
    std::string out = base.path() + "out/";
    std::string outside = base.path() + "outside/";
    std::string scratch = base.path() + "scratch/";
    Scratch()
    {
        ::mkdir(out.c_str(), 0700);
        ::mkdir(outside.c_str(), 0700);
        ::mkdir(scratch.c_str(), 0700);
    }
};

// Checks the output folder (plain files and real folders only, never a link) and empties it;
// the bytes of the files in it.
std::uint64_t checkAndEmpty(const std::string& folder)
{
    std::uint64_t bytes = 0;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr)
        fail("output folder gone", folder);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st { };
        const std::string path = folder + name;
        if (::lstat(path.c_str(), &st) != 0)
            fail("cannot stat", path);
        if (name.find('\\') != std::string::npos)
            fail("separator in name", path);
        if (S_ISDIR(st.st_mode)) {
            bytes += checkAndEmpty(path + "/");
            ::rmdir(path.c_str());
            continue;
        }
        if (!S_ISREG(st.st_mode))
            fail("not a plain file", path);
        bytes += static_cast<std::uint64_t>(st.st_size);
        ::unlink(path.c_str());
    }
    ::closedir(d);
    return bytes;
}

bool isEmpty(const std::string& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr)
        return false;
    int n = 0;
    while (::readdir(d) != nullptr)
        ++n;
    ::closedir(d);
    return n == 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scratch scratch;
    {
        const int fd = ::open(scratch.archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size))
            fail("cannot write input", scratch.archive);
        ::close(fd);
    }
    qv::source::LooksLikeArchive(std::string_view(reinterpret_cast<const char*>(data), size));
    // Every member matches: each one's copy is written, so every name and size is tried.
    static const qv::RunSetup setup = [] {
        qv::RunSetup s;
        s.request.SearchText = ".";
        s.request.FileSpecs = "*.*";
        s.regex = std::get<qv::regex::RegexPtr>(qv::regex::Regex::compile(".", false));
        return s;
    }();
    qv::ArchiveLimits limits;
    limits.maxBytesWritten = 8u << 20;
    limits.maxMembers = 512;
    limits.unpack.ratioFloor = 1u << 20;
    limits.keptBytes = 1u << 20;
    qv::regex::Automata automata(setup.regex);
    qv::source::LineSearch lines(automata);
    qv::source::Block first, binary;
    qv::ArchiveSearch search(setup, {}, qv::MemberTools{automata, lines, first, binary, nullptr}, limits);
    const qv::FileOutcome o =
        search.search(scratch.archive, [] { return std::make_optional(std::make_pair(scratch.out, scratch.scratch)); }, {});
    if (o.archiveError && o.archiveError->empty())
        fail("empty reason", "");
    for (const qv::FileOutcome& m : o.members)
        if (!m.row || m.row->extractedCopy.rfind(scratch.out, 0) != 0)
            fail("member row outside its folder", m.row ? m.row->extractedCopy : "");
    if (checkAndEmpty(scratch.out) > limits.maxBytesWritten)
        fail("more bytes written than allowed", "");
    if (!isEmpty(scratch.scratch))
        fail("scratch file left", "");
    if (!isEmpty(scratch.outside) || !isEmpty(scratch.base.path() + "out/../outside/"))
        fail("wrote outside the folder", "");
    // Nothing but the input, the output folder and the decoy may sit in the scratch base.
    DIR* d = ::opendir(scratch.base.path().c_str());
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && name != "input.tar.gz" && name != "out" && name != "outside" && name != "scratch")
            fail("stray entry beside the folder", name);
    }
    ::closedir(d);
    return 0;
}
