// The texts of orvoinfo --json as JSON: strings escaped and bytes that
// are not UTF-8 replaced (with the bytes kept beside them), and numbers
// in the shortest form that reads back as the same double.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "orvo_proj.h"

namespace {

std::string Take(char *text)
{
    std::string s = text != nullptr ? text : "";
    ORVOProjFree(text);
    return s;
}

// n replacement characters (U+FFFD) in UTF-8.
std::string Replaced(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\xef\xbf\xbd";
    return s;
}

TEST(JsonText, FileNamesAreEscapedAndNonUtf8BytesKeptInHex)
{
    struct Case {
        std::string name;
        std::string members; // the members after "schema"
    };
    const std::vector<Case> cases = {
        {"plain/a b.tif", R"("file":"plain/a b.tif")"},
        {"q\"b\\s/", R"("file":"q\"b\\s/")"},
        {"\b\t\n\f\r\x01\x1f\x7f", "\"file\":\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\""},
        // Two, three and four bytes of UTF-8 are kept as they are.
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\"file\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        // One U+FFFD for a stray continuation byte or a lead byte that
        // starts no sequence ...
        {"a\x80z", "\"file\":\"a" + Replaced(1) + "z\",\"file_hex\":\"61807a\""},
        {"\xc0\xaf", "\"file\":\"" + Replaced(2) + "\",\"file_hex\":\"c0af\""},
        {"\xf5", "\"file\":\"" + Replaced(1) + "\",\"file_hex\":\"f5\""},
        // ... one for a lead byte with the continuations that fit it, the
        // byte it broke off at read again ...
        {"\xe2\x82z", "\"file\":\"" + Replaced(1) + "z\",\"file_hex\":\"e2827a\""},
        {"\xe2\x82\xc3\xa9", "\"file\":\"" + Replaced(1) + "\xc3\xa9\",\"file_hex\":\"e282c3a9\""},
        // ... overlong forms, surrogates and code points above U+10FFFF
        // break off at their second byte ...
        {"\xe0\x80\x80", "\"file\":\"" + Replaced(3) + "\",\"file_hex\":\"e08080\""},
        {"\xed\xa0\x80", "\"file\":\"" + Replaced(3) + "\",\"file_hex\":\"eda080\""},
        {"\xf4\x90\x80\x80", "\"file\":\"" + Replaced(4) + "\",\"file_hex\":\"f4908080\""},
        // ... and a sequence cut off by the end of the text is one.
        {"ab\xf0\x9f\x98", "\"file\":\"ab" + Replaced(1) + "\",\"file_hex\":\"6162f09f98\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.members);
        EXPECT_EQ(Take(ORVOProjFileJSON(c.name.c_str(), nullptr, 0)),
                  R"({"schema":"orvoinfo/1",)" + c.members + R"(,"directories":[]})");
    }
}

TEST(JsonText, ErrorLinesEscapeTheirPathAndReason)
{
    const char *paths[] = {"/nonexistent/\"x\"\n\xff.tif"};
    const std::string lines = Take(ORVOProjInfoJSONLines(paths, 1, 0));
    EXPECT_EQ(lines, "{\"schema\":\"orvoinfo/1\",\"file\":\"/nonexistent/\\\"x\\\"\\n\xef\xbf\xbd"
                     ".tif\",\"file_hex\":\"2f6e6f6e6578697374656e742f227822"
                     "0aff2e746966\",\"error\":\"/nonexistent/\\\"x\\\"\\n\xef\xbf\xbd.tif: No "
                     "such file or directory\",\"error_hex\":\"2f6e6f6e6578697374656e742f2278"
                     "220aff2e7469663a204e6f20737563682066696c65206f72206469726563746f7279\"}\n");
}

// The "value" members of the parameters of a definition, as written.
std::vector<std::string> ParameterTexts(const std::vector<double> &values)
{
    ORVODefn defn{};
    defn.ModelType = ModelTypeProjected;
    defn.PCSCode = defn.GCSCode = defn.DatumCode = defn.EllipsoidCode = defn.PMCode =
        defn.ProjectionCode = defn.ProjMethodCode = defn.CTMethod = defn.LinearUnitCode =
            defn.AngularUnitCode = KvUserDefined;
    defn.ParmCount = static_cast<int>(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        defn.ParmValues[i] = values[i];
        defn.ParmKeyIds[i] = ProjFalseEastingGeoKey;
    }
    const std::string text = Take(ORVOProjCodeJSON("EPSG:0", &defn, "+proj=longlat"));
    std::vector<std::string> found;
    for (size_t at = 0; (at = text.find("\"value\":", at)) != std::string::npos;) {
        at += 8;
        found.push_back(text.substr(at, text.find('}', at) - at));
    }
    return found;
}

TEST(JsonText, NumbersAreTheShortestThatReadBackWithAFractionOrExponent)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, std::string>> cases = {
        {500000.0, "500000.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1.0000233704, "1.0000233704"},
        {-29.95695028087931, "-29.95695028087931"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {123456789012345.0, "123456789012345.0"},
        {1e15, "1e+15"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {std::nan(""), "null"},
        {-inf, "null"},
    };
    for (size_t from = 0; from < cases.size(); from += 10) {
        std::vector<double> values;
        for (size_t i = from; i < cases.size() && i < from + 10; ++i)
            values.push_back(cases[i].first);
        const std::vector<std::string> texts = ParameterTexts(values);
        ASSERT_EQ(texts.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(texts[i], cases[from + i].second) << "value " << cases[from + i].first;
    }
}

} // namespace
