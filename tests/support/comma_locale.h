// A locale whose decimal separator is a comma, for the tests that check
// that numbers are read and written the same whatever LC_NUMERIC says.
#ifndef ORVO_TESTS_SUPPORT_COMMA_LOCALE_H
#define ORVO_TESTS_SUPPORT_COMMA_LOCALE_H

#include <string>

namespace orvo_test {

// Puts LC_NUMERIC back to "C" however the test ends.
struct NumericLocaleGuard {
    NumericLocaleGuard() = default;
    NumericLocaleGuard(const NumericLocaleGuard &) = delete;
    NumericLocaleGuard &operator=(const NumericLocaleGuard &) = delete;
    ~NumericLocaleGuard();
};

// Makes LC_NUMERIC some locale whose decimal separator is a comma: an
// installed one, or one compiled from the system's locale sources into
// dir.  False when neither works (the test then skips).
bool UseCommaLocale(const std::string &dir);

} // namespace orvo_test

#endif
