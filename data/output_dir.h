// Puts a set of files into a directory all at once: they are written into
// a temporary directory beside it and renamed only when all are complete.
#ifndef ORVO_DATA_OUTPUT_DIR_H
#define ORVO_DATA_OUTPUT_DIR_H

#include <stdexcept>
#include <string>
#include <vector>

namespace orvo::tools::epsgcsv {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OutputFile {
    std::string name; // plain file name, no directory part
    std::string text;
};

// Creates the directory when it does not exist; otherwise replaces the
// named files in it and leaves every other file there alone.  On failure
// nothing is left behind but the directory's previous state, and the
// temporary directory is removed.  Throws OutputError.
void PublishFiles(const std::string &directory, const std::vector<OutputFile> &files);

} // namespace orvo::tools::epsgcsv

#endif
