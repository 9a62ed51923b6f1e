// String lists and the tokenizers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo.h"

namespace {

// The list stays the caller's to destroy. A null list and a list without entries both come out as
// an empty vector, so a test that cares about the difference must check the pointer itself.
std::vector<std::string> ToVector(char **list)
{
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i)
        out.emplace_back(list[i]);
    return out;
}

} // namespace

TEST(PortStringList, AddCountGetDuplicate)
{
    EXPECT_EQ(orvoCSLCount(nullptr), 0);
    EXPECT_STREQ(orvoCSLGetField(nullptr, 0), "");
    EXPECT_EQ(orvoCSLDuplicate(nullptr), nullptr);
    orvoCSLDestroy(nullptr);

    // Each add returns the list to use from then on, so the result is stored every time; the first
    // add starts from null.
    char **list = nullptr;
    list = orvoCSLAddString(list, "a");
    list = orvoCSLAddString(list, nullptr); // ignored
    list = orvoCSLAddString(list, "");
    list = orvoCSLAddString(list, "c");
    EXPECT_EQ(ToVector(list), (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(orvoCSLCount(list), 3);
    EXPECT_STREQ(orvoCSLGetField(list, 2), "c");
    EXPECT_EQ(orvoCSLGetField(list, 0), list[0]); // the entry, not a copy
    EXPECT_STREQ(orvoCSLGetField(list, -1), "");
    EXPECT_STREQ(orvoCSLGetField(list, 3), "");

    char **copy = orvoCSLDuplicate(list);
    EXPECT_EQ(ToVector(copy), ToVector(list));
    EXPECT_NE(copy[0], list[0]);
    orvoCSLDestroy(list);
    orvoCSLDestroy(copy);

    char **empty = orvoCSLTokenizeString("");
    EXPECT_EQ(orvoCSLDuplicate(empty), nullptr);
    orvoCSLDestroy(empty);
}

TEST(PortStringList, Tokenizers)
{
    struct Case {
        const char *text;
        const char *delimiters;
        int quotes;
        int empty;
        std::vector<std::string> tokens;
    };
    // With empty tokens kept, "a,,b," gives three tokens: the gap between the two commas counts,
    // but the comma at the end starts no further token. A comma at the start does put an empty
    // token first.
    const Case cases[] = {
        {"a \"b c\" d", " ", 1, 0, {"a", "b c", "d"}},
        {"", " ", 1, 0, {}},
        {nullptr, " ", 1, 0, {}},
        {"   ", " ", 1, 0, {}},
        {"a,,b,", ",", 0, 1, {"a", "", "b"}},
        {"a,,b,", ",", 0, 0, {"a", "b"}},
        {",a", ",", 0, 1, {"", "a"}},
        {"x\"y,z\"w,v", ",", 1, 0, {"xy,zw", "v"}}, // quotes anywhere in a token
        {"\"a,b\"", ",", 0, 0, {"\"a", "b\""}},     // quotes not honoured
        {"\"say \\\"hi\\\" \\\\ \\n\"", " ", 1, 0, {"say \"hi\" \\ \\n"}},
        {"a\\\"b", " ", 1, 0, {"a\\b"}}, // backslash outside quotes is plain
        {"\"open ended", " ", 1, 0, {"open ended"}},
    };
    for (const Case &c : cases) {
        char **list = orvoCSLTokenizeStringComplex(c.text, c.delimiters, c.quotes, c.empty);
        // ToVector would turn a null result into an empty vector and let the cases without tokens
        // pass, so the pointer is checked first.
        ASSERT_NE(list, nullptr) << (c.text ? c.text : "(null)");
        EXPECT_EQ(ToVector(list), c.tokens) << (c.text ? c.text : "(null)");
        orvoCSLDestroy(list);
    }

    // A token far longer than the first work buffer grows it.
    std::string longtoken(10000, 'q');
    // The joined text is a temporary that ends with this statement, so the comparison below also
    // needs the list to hold its own characters.
    char **list = orvoCSLTokenizeString(("x " + longtoken + " y").c_str());
    EXPECT_EQ(ToVector(list), (std::vector<std::string>{"x", longtoken, "y"}));
    orvoCSLDestroy(list);
}
