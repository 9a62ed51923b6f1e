// JSON text to pickle data, the transcoder alone: what it accepts becomes
// well-formed data (walked here as an unpickler walks it), and any cut or
// changed byte of a text is refused with its line or still well-formed,
// never read past.  The Python package's tests compare the objects with
// json.loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "proj/pickle_of_json.h"

namespace {

// Checks data as an unpickler reads it: every argument inside the data,
// memo references to earlier strings only, marks closed by their list or
// dict (pairs for a dict), one list left at STOP, which ends the data, and
// the frame holding all after its header.  Empty when it is well-formed.
std::string Malformation(const std::string &p)
{
    if (p.size() < 12 || p.compare(0, 3, "\x80\x04\x95") != 0)
        return "no protocol 4 header and frame";
    std::uint64_t frame = 0;
    for (int i = 0; i < 8; ++i)
        frame |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[3 + i])) << (8 * i);
    if (frame != p.size() - 11)
        return "frame length " + std::to_string(frame);
    std::size_t pos = 11;
    std::size_t memo = 0;
    std::vector<char> stack; // m mark, l list, d dict, s string, v other value
    const auto take = [&](std::size_t n, std::uint64_t *value) {
        if (p.size() - pos < n)
            return false;
        *value = 0;
        for (std::size_t i = 0; i < n; ++i)
            *value |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[pos + i])) << (8 * i);
        pos += n;
        return true;
    };
    const auto skip = [&](std::uint64_t n) {
        if (p.size() - pos < n)
            return false;
        pos += n;
        return true;
    };
    const auto close = [&](char container) {
        std::size_t items = 0;
        while (!stack.empty() && stack.back() != 'm') {
            stack.pop_back();
            ++items;
        }
        if (stack.empty())
            return false;
        stack.pop_back();
        return !stack.empty() && stack.back() == container && (container == 'l' || items % 2 == 0);
    };
    while (pos < p.size()) {
        const char op = p[pos++];
        std::uint64_t n = 0;
        bool ok = true;
        switch (op) {
        case ']': stack.push_back('l'); break;
        case '}': stack.push_back('d'); break;
        case '(': stack.push_back('m'); break;
        case 'e': ok = close('l'); break;
        case 'u': ok = close('d'); break;
        case 'N':
        case '\x88':
        case '\x89': stack.push_back('v'); break;
        case 'K': ok = skip(1), stack.push_back('v'); break;
        case 'M': ok = skip(2), stack.push_back('v'); break;
        case 'J': ok = skip(4), stack.push_back('v'); break;
        case 'G': ok = skip(8), stack.push_back('v'); break;
        case '\x8a': ok = take(1, &n) && n > 0 && skip(n), stack.push_back('v'); break;
        case '\x8b': ok = take(4, &n) && n > 0 && skip(n), stack.push_back('v'); break;
        case '\x8c': ok = take(1, &n) && skip(n), stack.push_back('s'); break;
        case 'X': ok = take(4, &n) && skip(n), stack.push_back('s'); break;
        case '\x8d': ok = take(8, &n) && skip(n), stack.push_back('s'); break;
        case '\x94':
            ok = !stack.empty() && (stack.back() == 's' || stack.back() == 'v');
            ++memo;
            break;
        case 'h': ok = take(1, &n) && n < memo, stack.push_back('s'); break;
        case 'j': ok = take(4, &n) && n < memo, stack.push_back('s'); break;
        case '.':
            if (pos != p.size() || stack.size() != 1 || stack[0] != 'l')
                return "STOP before the end or with a stack of " + std::to_string(stack.size());
            return "";
        default: return "unknown opcode " + std::to_string(static_cast<unsigned char>(op));
        }
        if (!ok)
            return "bad opcode " + std::to_string(static_cast<unsigned char>(op)) + " at " +
                   std::to_string(pos);
    }
    return "no STOP";
}

std::string Transcoded(const std::string &text)
{
    std::string pickle, problem;
    if (!orvo::proj::PickleOfJsonLines(text, &pickle, &problem))
        return "refused: " + problem;
    const std::string malformation = Malformation(pickle);
    return malformation.empty() ? "ok" : "malformed: " + malformation;
}

// One text with every kind of value and every form the transcoder writes:
// long strings, escapes, surrogates, integers of every size, more than 256
// memoized strings (four-byte memo references).
std::string Sample()
{
    std::string text = R"({"schema":"orvoinfo/1","n":[0,255,256,65536,-1,-2147483649,)"
                       R"(18446744073709551616,-0.0,1.5e300,5e-324,true,false,null],)"
                       R"("s":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\ud800x\udc00 é漢😀",)";
    text += "\"long\":\"" + std::string(300, 'x') + "\",\"keys\":{";
    for (int i = 0; i < 260; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"end\":{}}}\n";
    return text + text + "[[],{},[{\"k1\":\"k2\"}]]\n";
}

TEST(PickleOfJson, TextsOfEveryFormBecomeWellFormedData)
{
    for (const std::string &text :
         {Sample(), std::string(), std::string("1"), std::string("{}\n[]\n\"\"\n"),
          std::string(" \t[ 1 , 2 ]\r\n"), "-" + std::string(700, '9') + "\n",
          std::string(200, '[') + std::string(200, ']')})
        EXPECT_EQ(Transcoded(text), "ok") << text.substr(0, 80);
}

TEST(PickleOfJson, CutOrChangedTextIsRefusedOrStillWellFormed)
{
    const std::string sample = Sample();
    const auto check = [](const std::string &text) {
        const std::string result = Transcoded(text);
        ASSERT_TRUE(result == "ok" || result.rfind("refused: line ", 0) == 0) << result;
    };
    for (std::size_t cut = 0; cut <= sample.size(); ++cut)
        check(sample.substr(0, cut));
    const std::string bytes = std::string("\"\\{}[],:0-.eE\n\x01\xff\xc3\xed\x80") + '\0';
    // The bytes of the first row (the second one repeats it).
    for (std::size_t i = 0; i < sample.size() / 2; ++i) {
        for (char b : bytes) {
            std::string text = sample;
            text[i] = b;
            check(text);
        }
    }
}

TEST(PickleOfJson, RefusalsNameTheLineAndTheByte)
{
    std::string pickle, problem;
    EXPECT_FALSE(orvo::proj::PickleOfJsonLines("[1]\n{\"a\" 1}\n", &pickle, &problem));
    EXPECT_EQ(problem, "line 2, byte 6: expected ':'");
    EXPECT_FALSE(orvo::proj::PickleOfJsonLines("1\n\n2\n", &pickle, &problem));
    EXPECT_EQ(problem, "line 2, byte 1: no JSON value");
}

} // namespace
