// Arbitrary text through the PROJ bridge's JSON-to-pickle transcoder (the
// rows the Python package loads): it is refused with its line or becomes
// data that starts with the protocol header and ends with STOP.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "proj/pickle_of_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string pickle, problem;
    if (orvo::proj::PickleOfJsonLines(text, &pickle, &problem)) {
        if (pickle.size() < 13 || pickle.compare(0, 3, "\x80\x04\x95") != 0 || pickle.back() != '.')
            orvo_fuzz::Fail("fuzz_pickle_of_json",
                            "accepted text gave data without header or STOP");
    } else if (problem.compare(0, 5, "line ") != 0) {
        orvo_fuzz::Fail("fuzz_pickle_of_json", "a refusal without its line");
    }
    return 0;
}
