// The output folder of a batch run, written all or nothing.
//
// The run works in a fresh staging folder inside the output folder, with
// copies of the inputs it reads from its working folder (the gate table, the
// serial-number file); only when every output is complete are the new files
// renamed into the output folder, one rename each. A run that fails, or is
// stopped, removes its staging folder and leaves the output folder as it was.
#pragma once
#include <string>
#include <vector>

namespace research {

class output_folder {
public:
    // Creates `dir` (and its parents) when missing, the staging folder in it,
    // copies each of `inputs` that exists (a path from the current folder,
    // or, for the names in `carried`, a file of `dir`) into the staging
    // folder under its file name, and makes the
    // staging folder the current folder. false with a message when the folder
    // cannot be made or written.
    bool open(const std::string& dir, const std::vector<std::string>& inputs, const std::vector<std::string>& carried,
              std::string& error);
    // Back to the folder open was called from; every file the run made or
    // changed in the staging folder moves into the output folder (inputs
    // that did not change stay behind), then the staging folder goes. The
    // names written are returned in `written`; measures.csv, when there is
    // one, moves last. Ending signals wait until the files are in place.
    bool publish(std::vector<std::string>& written, std::string& error);
    // Back to the starting folder, staging folder removed.
    void discard();
    ~output_folder();

    const std::string& dir() const { return dir_; }

    // From here on SIGINT, SIGTERM and SIGHUP remove the staging folder of
    // the open run before they end the process as they would have.
    static void remove_staging_on_signals();

private:
    std::string dir_, staging_, origin_;
    std::vector<std::pair<std::string, std::string>> inputs_;  // name, content as copied
    bool open_ = false;
};

}  // namespace research
