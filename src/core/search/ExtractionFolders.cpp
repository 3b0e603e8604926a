/*
 * Makes a new numbered folder under base_ for each archive, with a folder of the archive's name
 * inside it, and records the numbered folder for later removal. counter_ is atomic, so callers on
 * several threads draw different numbers; only made_ needs the mutex.
 */
#include "ExtractionFolders.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

std::optional<ExtractionFolders::Made> ExtractionFolders::make(const std::string& archiveName)
{
    if (base_.empty())
        return std::nullopt;
    // Up to 1000 numbers are tried. A name that exists moves on to the next number, and any other
    // mkdir failure gives nothing.
    for (int attempts = 0; attempts < 1000; ++attempts) {
        const std::string outer = base_ + std::to_string(++counter_);
        // Whatever already stands there (a link planted, say) is left alone: the next number.
        if (::mkdir(outer.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        const std::string inner = outer + "/" + archiveName;
        // If the inner folder cannot be made, the empty numbered folder is removed, so no folder
        // is left behind without a record.
        if (::mkdir(inner.c_str(), 0700) != 0) {
            ::rmdir(outer.c_str());
            return std::nullopt;
        }
        std::lock_guard lock(mutex_);
        made_.push_back(outer + "/");
        return Made{inner + "/", outer + "/"};
    }
    return std::nullopt;
}

std::vector<std::string> ExtractionFolders::made() const
{
    std::lock_guard lock(mutex_);
    return made_;
}

} // namespace qv
