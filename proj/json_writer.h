// A JSON text written as it is made: values, members, objects and arrays
// are appended in order to one string, with the commas between them, so
// that no document tree is built and serialized for each object.
#ifndef ORVO_PROJ_JSON_WRITER_H
#define ORVO_PROJ_JSON_WRITER_H

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo::proj {

// Appends text as a JSON string.  Quotes, backslashes and control
// characters are escaped (\b \t \n \f \r, else \u00xx); bytes that are
// not UTF-8 become U+FFFD, one for each maximal ill-formed subsequence.
// Returns whether text was UTF-8.
bool AppendJsonString(std::string &out, std::string_view text);

// Appends a double in the shortest form that reads back as the same
// value, always with a fraction or an exponent ("500000.0", "0.0001",
// "1e-05", "1.5e+16"); null for NaN and infinities.
void AppendJsonDouble(std::string &out, double value);

void AppendJsonInteger(std::string &out, long long value);

class JsonWriter {
public:
    explicit JsonWriter(std::string &out) : out_(out) {}

    JsonWriter &BeginObject() { return Open('{'); }
    JsonWriter &EndObject() { return Close('}'); }
    JsonWriter &BeginArray() { return Open('['); }
    JsonWriter &EndArray() { return Close(']'); }
    // The name of the next member; its value follows.
    JsonWriter &Key(std::string_view name)
    {
        Separate();
        AppendJsonString(out_, name);
        out_ += ':';
        first_ = true;
        return *this;
    }
    // The same for a name the code spells out, which is plain ASCII
    // with nothing to escape, so it is copied as it is.
    template <std::size_t N>
    JsonWriter &Key(const char (&name)[N])
    {
        Separate();
        out_ += '"';
        out_.append(name, N - 1);
        out_.append("\":", 2);
        first_ = true;
        return *this;
    }

    JsonWriter &Null() { return Raw("null"); }
    JsonWriter &Bool(bool value) { return Raw(value ? "true" : "false"); }
    JsonWriter &Int(long long value)
    {
        Separate();
        AppendJsonInteger(out_, value);
        return *this;
    }
    JsonWriter &Double(double value)
    {
        Separate();
        AppendJsonDouble(out_, value);
        return *this;
    }
    JsonWriter &String(std::string_view text)
    {
        Separate();
        AppendJsonString(out_, text);
        return *this;
    }
    // A C text, or null for a null pointer.
    JsonWriter &Text(const char *text) { return text != nullptr ? String(text) : Null(); }
    // A text from a file: one that is not UTF-8 is followed by the
    // member `name`_hex with its bytes, as U+FFFD stands in the text for
    // each ill-formed sequence.
    JsonWriter &FileText(std::string_view name, std::string_view text);
    // A value that is JSON already.
    JsonWriter &Raw(std::string_view json)
    {
        Separate();
        out_ += json;
        return *this;
    }

private:
    JsonWriter &Open(char bracket)
    {
        Separate();
        out_ += bracket;
        first_ = true;
        return *this;
    }
    JsonWriter &Close(char bracket)
    {
        out_ += bracket;
        first_ = false;
        return *this;
    }
    void Separate()
    {
        if (!first_)
            out_ += ',';
        first_ = false;
    }

    std::string &out_;
    bool first_ = true;
};

} // namespace orvo::proj

#endif
