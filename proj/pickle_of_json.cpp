// JSON text transcoded into the data opcodes of Python's pickle protocol
// 4: the objects an unpickler makes of it equal json.loads of the text.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "proj/pickle_of_json.h"

namespace orvo::proj {
namespace {

// The opcodes used: data only, never one that loads a global or calls.
constexpr char kProto = '\x80';
constexpr char kFrame = '\x95';
constexpr char kStop = '.';
constexpr char kMark = '(';
constexpr char kEmptyList = ']';
constexpr char kAppends = 'e';
constexpr char kEmptyDict = '}';
constexpr char kSetItems = 'u';
constexpr char kNone = 'N';
constexpr char kNewTrue = '\x88';
constexpr char kNewFalse = '\x89';
constexpr char kBinInt1 = 'K';
constexpr char kBinInt2 = 'M';
constexpr char kBinInt = 'J';
constexpr char kLong1 = '\x8a';
constexpr char kLong4 = '\x8b';
constexpr char kBinFloat = 'G';
constexpr char kShortBinUnicode = '\x8c';
constexpr char kBinUnicode = 'X';
constexpr char kBinUnicode8 = '\x8d';
constexpr char kMemoize = '\x94';
constexpr char kBinGet = 'h';
constexpr char kLongBinGet = 'j';

// Python refuses to convert longer integer texts by default, so json.loads
// makes no int of them either.
constexpr std::size_t kMaxIntegerDigits = 4300;
// Deeper nesting than Python's json module parses by default.
constexpr int kMaxDepth = 512;

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the UTF-8 sequence at text[pos] (0 when it is none).
// Encoded surrogates are allowed: Python decodes both the JSON text and
// the pickle's strings with surrogatepass.
std::size_t Utf8Length(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) {
        return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0U;
    };
    const auto continues = [&](std::size_t i) { return (byte(i) & 0xC0U) == 0x80U; };
    const unsigned lead = byte(0);
    if (lead < 0x80U)
        return 1;
    if (lead >= 0xC2U && lead <= 0xDFU)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0U && lead <= 0xEFU) {
        const bool second = lead == 0xE0U ? byte(1) >= 0xA0U && byte(1) <= 0xBFU : continues(1);
        return second && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0U && lead <= 0xF4U) {
        const unsigned low = lead == 0xF0U ? 0x90U : 0x80U;
        const unsigned high = lead == 0xF4U ? 0x8FU : 0xBFU;
        const bool second = byte(1) >= low && byte(1) <= high;
        return second && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

void AppendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The magnitude of a decimal integer text, least significant byte first.
std::vector<unsigned char> MagnitudeBytes(std::string_view digits)
{
    std::vector<std::uint32_t> limbs; // base 2^32, least significant first
    for (char c : digits) {
        std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
        for (std::uint32_t &limb : limbs) {
            const std::uint64_t value = static_cast<std::uint64_t>(limb) * 10 + carry;
            limb = static_cast<std::uint32_t>(value);
            carry = value >> 32;
        }
        if (carry != 0)
            limbs.push_back(static_cast<std::uint32_t>(carry));
    }
    std::vector<unsigned char> bytes;
    for (std::uint32_t limb : limbs)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(limb >> shift));
    while (!bytes.empty() && bytes.back() == 0)
        bytes.pop_back();
    return bytes;
}

// The memo indexes of the values written, by their text: open addressing
// with linear probing, quicker than a node per text on the hundreds of
// short names and numbers a chunk of rows repeats.
class TextMemo {
public:
    TextMemo() : slots_(1024) {}

    // The index of text, or -1 after giving it index.
    long FindOrAdd(std::string_view text, std::uint32_t index)
    {
        const std::uint64_t hash = Hash(text);
        std::size_t i = hash & (slots_.size() - 1);
        for (;; i = (i + 1) & (slots_.size() - 1)) {
            Slot &slot = slots_[i];
            if (!slot.used)
                break;
            if (slot.hash == hash && slot.text == text)
                return slot.index;
        }
        slots_[i] = Slot{text, hash, index, true};
        if (2 * ++count_ > slots_.size())
            Grow();
        return -1;
    }

private:
    struct Slot {
        std::string_view text;
        std::uint64_t hash = 0;
        std::uint32_t index = 0;
        bool used = false;
    };

    static std::uint64_t Hash(std::string_view text)
    {
        // Eight bytes a step, each step mixing the high bits into the low
        // ones that pick the slot.
        constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdULL;
        std::uint64_t hash = text.size() * 0x9e3779b97f4a7c15ULL;
        const auto mix = [&hash](std::uint64_t word) {
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 32;
        };
        std::size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + i, 8);
            mix(word);
        }
        if (i < text.size()) {
            std::uint64_t word = 0;
            for (int shift = 0; i < text.size(); ++i, shift += 8)
                word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << shift;
            mix(word);
        }
        return hash;
    }

    void Grow()
    {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        for (const Slot &slot : old) {
            if (!slot.used)
                continue;
            std::size_t i = slot.hash & (slots_.size() - 1);
            while (slots_[i].used)
                i = (i + 1) & (slots_.size() - 1);
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::uint32_t count_ = 0;
};

// Writes the pickle of the JSON values it reads.  Strings are memoized by
// content and numbers by their text, so the member names of every row
// share one object each, as do the values rows repeat.
class Transcoder {
public:
    // text_size: the size of the JSON text (the pickle of rows takes about
    // half as many bytes).
    explicit Transcoder(std::size_t text_size)
    {
        out_.reserve(text_size / 2 + 64);
        out_ += kProto;
        out_ += '\x04';
        // One frame holds all the opcodes, so that an unpickler reading
        // from a file object reads them in one call; its length is set by
        // Finish.
        out_ += kFrame;
        out_.append(8, '\0');
    }

    void BeginList() { out_ += kEmptyList; }
    void BeginItems() { out_ += kMark; }
    void EndItems() { out_ += kAppends; }

    // Transcodes the one JSON value of text (with blanks around it).
    bool Line(std::string_view text, std::string *problem)
    {
        text_ = text;
        pos_ = 0;
        SkipSpace();
        if (pos_ == text_.size())
            return Fail("no JSON value", problem);
        if (!Value(0))
            return Fail(problem_, problem);
        SkipSpace();
        if (pos_ != text_.size())
            return Fail("text after the JSON value", problem);
        return true;
    }

    // The finished pickle.
    std::string &Finish()
    {
        out_ += kStop;
        const std::uint64_t frame = out_.size() - 11;
        for (int i = 0; i < 8; ++i)
            out_[3 + i] = static_cast<char>(frame >> (8 * i));
        return out_;
    }

private:
    bool Fail(const std::string &reason, std::string *problem)
    {
        *problem = "byte " + std::to_string(pos_ + 1) + ": " + reason;
        return false;
    }

    bool Error(const char *reason)
    {
        problem_ = reason;
        return false;
    }

    void SkipSpace()
    {
        while (pos_ < text_.size() && IsJsonSpace(text_[pos_]))
            ++pos_;
    }

    bool Literal(std::string_view word, char opcode)
    {
        if (text_.substr(pos_, word.size()) != word)
            return Error("not a JSON value");
        pos_ += word.size();
        out_ += opcode;
        return true;
    }

    bool Value(int depth)
    {
        if (pos_ >= text_.size())
            return Error("the text ends inside a value");
        switch (text_[pos_]) {
        case '{': return Object(depth + 1);
        case '[': return Array(depth + 1);
        case '"': return String();
        case 't': return Literal("true", kNewTrue);
        case 'f': return Literal("false", kNewFalse);
        case 'n': return Literal("null", kNone);
        default: return Number();
        }
    }

    // Items between open and close, separated by commas; item(depth) reads one.
    template <typename Item>
    bool Items(int depth, char close, char start, char end, Item item)
    {
        if (depth > kMaxDepth)
            return Error("nested too deeply");
        ++pos_;
        out_ += start;
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == close) {
            ++pos_;
            return true;
        }
        out_ += kMark;
        for (;;) {
            SkipSpace();
            if (!item(depth))
                return false;
            SkipSpace();
            if (pos_ >= text_.size())
                return Error("the text ends inside a value");
            const char next = text_[pos_++];
            if (next == close)
                break;
            if (next != ',')
                return Error(close == ']' ? "expected ',' or ']'" : "expected ',' or '}'");
        }
        out_ += end;
        return true;
    }

    bool Array(int depth)
    {
        return Items(depth, ']', kEmptyList, kAppends, [this](int d) { return Value(d); });
    }

    bool Object(int depth)
    {
        return Items(depth, '}', kEmptyDict, kSetItems, [this](int d) {
            if (pos_ >= text_.size() || text_[pos_] != '"')
                return Error("expected a member name");
            if (!String())
                return false;
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':')
                return Error("expected ':'");
            ++pos_;
            SkipSpace();
            return Value(d);
        });
    }

    // Four hex digits at text_[at]; -1 when they are not.
    long Hex4(std::size_t at) const
    {
        if (at + 4 > text_.size())
            return -1;
        long value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int digit = HexDigit(text_[at + i]);
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    bool Escape(std::string &decoded)
    {
        // text_[pos_] is the backslash.
        if (pos_ + 1 >= text_.size())
            return Error("the text ends inside a string");
        const char c = text_[pos_ + 1];
        pos_ += 2;
        switch (c) {
        case '"': decoded += '"'; return true;
        case '\\': decoded += '\\'; return true;
        case '/': decoded += '/'; return true;
        case 'b': decoded += '\b'; return true;
        case 'f': decoded += '\f'; return true;
        case 'n': decoded += '\n'; return true;
        case 'r': decoded += '\r'; return true;
        case 't': decoded += '\t'; return true;
        case 'u': break;
        default: return Error("invalid escape");
        }
        const long unit = Hex4(pos_);
        if (unit < 0)
            return Error("invalid \\uXXXX escape");
        pos_ += 4;
        auto code = static_cast<std::uint32_t>(unit);
        // A high surrogate followed by the escape of a low one is one
        // character; any other surrogate stays as it is, as in json.loads.
        if (code >= 0xD800 && code <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const long low = Hex4(pos_ + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code =
                    0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                pos_ += 6;
            }
        }
        AppendUtf8(decoded, code);
        return true;
    }

    bool String()
    {
        ++pos_; // the opening quote
        const std::size_t start = pos_;
        // Most strings have no escape: their bytes are the string's.  (A
        // local index: pos_ would be stored at every byte, since the
        // output's chars may alias it.)
        std::size_t i = pos_;
        while (i < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[i]);
            if (c == '"' || c == '\\' || c < 0x20)
                break;
            if (c < 0x80) {
                ++i;
                continue;
            }
            const std::size_t length = Utf8Length(text_, i);
            if (length == 0) {
                pos_ = i;
                return Error("invalid UTF-8");
            }
            i += length;
        }
        pos_ = i;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            ++pos_;
            PutString(text_.substr(start, pos_ - 1 - start), false);
            return true;
        }
        std::string decoded(text_.substr(start, pos_ - start));
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                PutString(decoded, true);
                return true;
            }
            if (c < 0x20)
                return Error("control character in a string");
            if (c == '\\') {
                if (!Escape(decoded))
                    return false;
                continue;
            }
            const std::size_t length = Utf8Length(text_, pos_);
            if (length == 0)
                return Error("invalid UTF-8");
            decoded.append(text_.substr(pos_, length));
            pos_ += length;
        }
        return Error("the text ends inside a string");
    }

    void PutMemoIndex(std::uint32_t index)
    {
        if (index < 256) {
            out_ += kBinGet;
            out_ += static_cast<char>(index);
        } else {
            out_ += kLongBinGet;
            PutLittleEndian(index, 4);
        }
    }

    void PutLittleEndian(std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out_ += static_cast<char>(value >> (8 * i));
    }

    // A string of UTF-8 bytes; copy when text does not outlive the
    // transcoder (a decoded string).
    void PutString(std::string_view text, bool copy)
    {
        if (copy)
            text = kept_.emplace_back(text);
        const long index = strings_.FindOrAdd(text, next_memo_);
        if (index >= 0) {
            if (copy)
                kept_.pop_back();
            PutMemoIndex(static_cast<std::uint32_t>(index));
            return;
        }
        ++next_memo_;
        if (text.size() < 256) {
            out_ += kShortBinUnicode;
            PutLittleEndian(text.size(), 1);
        } else if (text.size() <= std::numeric_limits<std::uint32_t>::max()) {
            out_ += kBinUnicode;
            PutLittleEndian(text.size(), 4);
        } else {
            out_ += kBinUnicode8;
            PutLittleEndian(text.size(), 8);
        }
        out_.append(text);
        out_ += kMemoize;
    }

    bool Number()
    {
        // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?
        const std::size_t start = pos_;
        const auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
                ++pos_;
            return pos_ - from;
        };
        const bool negative = pos_ < text_.size() && text_[pos_] == '-';
        if (negative)
            ++pos_;
        const std::size_t integer_start = pos_;
        const std::size_t integer_digits = digits();
        if (integer_digits == 0)
            return Error("not a JSON value");
        if (integer_digits > 1 && text_[integer_start] == '0')
            return Error("a number with a leading zero");
        bool is_float = false;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (digits() == 0)
                return Error("no digits after the decimal point");
            is_float = true;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                ++pos_;
            if (digits() == 0)
                return Error("no digits in the exponent");
            is_float = true;
        }
        // Most numbers of a chunk of rows repeat, and a memo reference
        // loads faster than a new object: those of three characters or
        // more (the smaller ints are objects Python shares already) are
        // memoized by their text.
        const std::string_view number = text_.substr(start, pos_ - start);
        const bool memoized = number.size() >= 3;
        if (memoized) {
            const long index = numbers_.FindOrAdd(number, next_memo_);
            if (index >= 0) {
                PutMemoIndex(static_cast<std::uint32_t>(index));
                return true;
            }
            ++next_memo_;
        }
        if (is_float ? !Float(number, negative)
                     : !Integer(text_.substr(integer_start, integer_digits), negative))
            return false;
        if (memoized)
            out_ += kMemoize;
        return true;
    }

    bool Integer(std::string_view digits, bool negative)
    {
        if (digits.size() > kMaxIntegerDigits)
            return Error("an integer of more than 4300 digits");
        if (digits.size() <= 9) {
            std::int32_t value = 0;
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (negative)
                value = -value;
            if (value >= 0 && value < 256) {
                out_ += kBinInt1;
                PutLittleEndian(static_cast<std::uint32_t>(value), 1);
            } else if (value >= 0 && value < 65536) {
                out_ += kBinInt2;
                PutLittleEndian(static_cast<std::uint32_t>(value), 2);
            } else {
                out_ += kBinInt;
                PutLittleEndian(static_cast<std::uint32_t>(value), 4);
            }
            return true;
        }
        // Two's complement, little-endian, with room for the sign bit.
        std::vector<unsigned char> bytes = MagnitudeBytes(digits);
        if (negative && !bytes.empty()) {
            unsigned carry = 1;
            for (unsigned char &b : bytes) {
                const unsigned value = static_cast<unsigned char>(~b) + carry;
                b = static_cast<unsigned char>(value);
                carry = value >> 8;
            }
            if (bytes.back() < 0x80)
                bytes.push_back(0xFF);
        } else if (!bytes.empty() && bytes.back() >= 0x80) {
            bytes.push_back(0);
        }
        if (bytes.size() < 256) {
            out_ += kLong1;
            PutLittleEndian(bytes.size(), 1);
        } else {
            out_ += kLong4;
            PutLittleEndian(bytes.size(), 4);
        }
        out_.append(bytes.begin(), bytes.end());
        return true;
    }

    bool Float(std::string_view number, bool negative)
    {
        double value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(),
                                                  value, std::chars_format::general);
        if (end != number.data() + number.size() && error == std::errc())
            return Error("not a JSON value");
        if (error == std::errc::result_out_of_range) {
            // Too large or too small for a double: infinity or zero, as
            // Python's float() gives.
            value = OverflowsDouble(number) ? std::numeric_limits<double>::infinity() : 0.0;
            if (negative)
                value = -value;
        } else if (error != std::errc()) {
            return Error("not a JSON value");
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        out_ += kBinFloat;
        for (int i = 7; i >= 0; --i)
            out_ += static_cast<char>(bits >> (8 * i));
        return true;
    }

    // Whether a number out of a double's range is too large (not too
    // small): the decimal exponent of its first significant digit.
    static bool OverflowsDouble(std::string_view number)
    {
        if (number.front() == '-')
            number.remove_prefix(1);
        const std::size_t e = number.find_first_of("eE");
        const std::string_view mantissa = number.substr(0, e);
        const std::size_t first = mantissa.find_first_of("123456789");
        if (first == std::string_view::npos)
            return false;
        // The power of ten just above the first significant digit.
        const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
        const long long magnitude = first < point ? static_cast<long long>(point - first)
                                                  : -static_cast<long long>(first - point - 1);
        long long exponent = 0;
        if (e != std::string_view::npos) {
            std::size_t j = e + 1;
            const bool minus = number[j] == '-';
            if (number[j] == '+' || number[j] == '-')
                ++j;
            // Saturated: any exponent past a million is out of range alike.
            for (; j < number.size() && exponent < 1000000; ++j)
                exponent = exponent * 10 + (number[j] - '0');
            if (minus)
                exponent = -exponent;
        }
        return magnitude + exponent > 0;
    }

    std::string out_;
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string problem_;
    // Strings by content and numbers by their text, with their memo
    // indexes; views into the text read or into kept_ (decoded strings).
    TextMemo strings_;
    TextMemo numbers_;
    std::uint32_t next_memo_ = 0;
    std::deque<std::string> kept_;
};

} // namespace

bool PickleOfJsonLines(std::string_view text, std::string *pickle, std::string *problem)
{
    Transcoder transcoder(text.size());
    transcoder.BeginList();
    bool any = false;
    std::size_t line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find('\n');
        const std::string_view value = text.substr(0, end);
        if (!any) {
            transcoder.BeginItems();
            any = true;
        }
        std::string reason;
        if (!transcoder.Line(value, &reason)) {
            *problem = "line " + std::to_string(line) + ", " + reason;
            return false;
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    if (any)
        transcoder.EndItems();
    *pickle = std::move(transcoder.Finish());
    return true;
}

} // namespace orvo::proj
