// JSON text as the data of Python's pickle protocol 4, for bindings that
// load objects from it faster than they parse JSON.  Depends on nothing
// but the standard library (the fuzz target builds it alone).
#ifndef ORVO_PROJ_PICKLE_OF_JSON_H
#define ORVO_PROJ_PICKLE_OF_JSON_H

#include <string>
#include <string_view>

namespace orvo::proj {

// The pickle of the list of the values of JSON Lines text (each line one
// value, ended by a line feed, the last one optionally): only the
// opcodes of lists, dicts, strings, ints, floats, True, False, None and
// memo references to strings and numbers met before (immutable objects,
// shared), never a global.  The objects equal json.loads of each line:
// ints of any size for integers, correctly rounded floats (infinity or
// zero out of range), strings with every escape decoded (surrogate pairs
// joined, other surrogates kept, as surrogatepass keeps them).  False, with "line N, byte M: reason", when
// a line is not one JSON value in UTF-8.  Throws std::bad_alloc.
bool PickleOfJsonLines(std::string_view text, std::string *pickle, std::string *problem);

} // namespace orvo::proj

#endif
