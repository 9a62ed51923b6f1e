// A key listing held as text: printed into a string, and handed back line
// by line through a scan callback the way the default scanner hands out
// lines (no line end, no leading blanks, blank lines skipped).  Header-only
// so that benchmarks can use it without the test fixtures.
#ifndef ORVO_TESTS_SUPPORT_LISTING_TEXT_H
#define ORVO_TESTS_SUPPORT_LISTING_TEXT_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "orvo.h"

namespace orvo_test {

// ORVOPrintCallback appending to the std::string given as aux.
inline int AppendListingText(const char *text, void *aux)
{
    *static_cast<std::string *>(aux) += text;
    return 0;
}

inline std::string PrintListing(ORVO *gt)
{
    std::string listing;
    ORVOPrint(gt, AppendListingText, &listing);
    return listing;
}

// A whole listing around the given tag and key lines (each indented and
// ended as the writer does it).
inline std::string ListingOf(const std::string &tags, const std::string &keys)
{
    return "Geotiff_Information:\n   Version: 1\n   Key_Revision: 1.0\n"
           "   Tagged_Information:\n" +
           tags + "      End_Of_Tags.\n   Keyed_Information:\n" + keys +
           "      End_Of_Keys.\n   End_Of_Geotiff.\n";
}

struct LineFeed {
    std::vector<std::string> lines;
    size_t next = 0;
};

inline LineFeed SplitListing(const std::string &listing)
{
    LineFeed feed;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        line.erase(0, line.find_first_not_of(" \t"));
        if (!line.empty())
            feed.lines.push_back(line);
        start = end + 1;
    }
    return feed;
}

// ORVOScanCallback over the LineFeed given as aux: -1 once the lines run
// out; a line is cut to the buffer as the reader's buffer bounds it.
inline int FeedListingLine(char *buf, void *aux)
{
    auto *feed = static_cast<LineFeed *>(aux);
    if (feed->next == feed->lines.size())
        return -1;
    const std::string &line = feed->lines[feed->next++];
    const size_t n = std::min(line.size(), size_t{ORVO_SCAN_BUFFER_SIZE - 1});
    std::memcpy(buf, line.data(), n);
    buf[n] = '\0';
    return 1;
}

} // namespace orvo_test

#endif
