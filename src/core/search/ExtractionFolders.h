#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The folders a run makes in the private temporary folder for its archives' copies: a numbered
// folder for each archive that needs one, holding a folder named like the archive, so two
// archives of one name never share one. Made only when an archive has a copy to keep (most have
// none, and making and removing folders is not free). Any searcher may ask, at any time.
class ExtractionFolders {
public:
    // `base` ends in "/"; empty when there is no temporary folder.
    explicit ExtractionFolders(std::string base) : base_(std::move(base)) { }

    struct Made {
        std::string archiveFolder; // ".../N/archive.zip/": where the copies go
        std::string numbered; // ".../N/": what is deleted later, and where scratch files go
    };
    // A new numbered folder for the archive named `archiveName`; nothing when none can be made.
    std::optional<Made> make(const std::string& archiveName);
    // The numbered folders made so far (ending in "/").
    [[nodiscard]] std::vector<std::string> made() const;

private:
    std::string base_;
    std::atomic<unsigned> counter_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> made_;
};

} // namespace qv
