/*
 * Switches LC_NUMERIC to a comma locale by trying installed names first, then compiling one with
 * localedef into the caller's directory. A name accepted by setlocale is not enough: localeconv
 * must also report the comma.
 */
#include "support/comma_locale.h"

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>

namespace orvo_test {

NumericLocaleGuard::~NumericLocaleGuard() { std::setlocale(LC_NUMERIC, "C"); }

namespace {

bool CommaLocaleActive() { return std::string(std::localeconv()->decimal_point) == ","; }

} // namespace

bool UseCommaLocale(const std::string &dir)
{
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr && CommaLocaleActive())
            return true;

    struct stat st;
    if (stat("/usr/share/i18n/locales/de_DE", &st) != 0)
        return false;
    const std::string out = dir + "/de_DE.UTF-8";
    const std::string command = "localedef -c -i de_DE -f UTF-8 '" + out + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    // The output's presence decides, not localedef's exit status, which can be non-zero after mere
    // warnings.
    if (stat(out.c_str(), &st) != 0)
        return false;
    // glibc's setlocale searches LOCPATH, so it must be set before the next call.
    setenv("LOCPATH", dir.c_str(), 1);
    const bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && CommaLocaleActive();
    unsetenv("LOCPATH");
    return ok;
}

} // namespace orvo_test
