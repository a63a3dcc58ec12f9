/*
 * Recognises scripts made only of download_home.NAME(literal, ...) statements, turns them into
 * name-and-arguments records, and folds those records into a list of download rows keyed by id. A
 * Reader walks the text with one offset and skips blanks before each token. ParseCall chains token
 * tests, and ParseDownloadCalls repeats it between optional semicolons, so one failed token
 * rejects the whole script. Literal decodes JavaScript escapes to UTF-8 and turns codes no
 * character has into U+FFFD. DownloadRows::Apply then adds, updates or erases one row per call.
 */
#include "download_script.h"

#include <algorithm>
#include <cstdint>

#include "utf8_code_points.h"

namespace wke {

namespace {

constexpr char kObject[] = "download_home";

// A code no character has (a lone surrogate, past U+10FFFF) stands for U+FFFD.
void AppendCharacter(uint32_t code, std::string* out) {
    AppendUtf8(code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code, out);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }

    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')) ++at_;
    }

    bool Take(char c) {
        SkipBlanks();
        if (AtEnd() || Peek() != c) return false;
        ++at_;
        return true;
    }

    bool TakeWord(const std::string& word) {
        SkipBlanks();
        // compare clamps the count at the text's end, so a word running past the end simply fails
        // to match.
        if (text_.compare(at_, word.size(), word) != 0) return false;
        const size_t end = at_ + word.size();
        // Whole words only: "download_homes" fails because the character after the word is still a
        // name character.
        if (end < text_.size() && IsNameChar(text_[end])) return false;
        at_ = end;
        return true;
    }

    bool Name(std::string* name) {
        SkipBlanks();
        const size_t start = at_;
        while (!AtEnd() && IsNameChar(Peek())) ++at_;
        // An empty name, or one starting with a digit, fails. The offset has already moved, but a
        // failed call rejects the whole script anyway.
        if (at_ == start || (text_[start] >= '0' && text_[start] <= '9')) return false;
        *name = text_.substr(start, at_ - start);
        return true;
    }

    // A string literal between double or single quotes, with the escapes of JavaScript.
    bool Literal(std::string* out) {
        SkipBlanks();
        if (AtEnd() || (Peek() != '"' && Peek() != '\'')) return false;
        const char quote = text_[at_++];
        out->clear();
        while (!AtEnd()) {
            const char c = text_[at_++];
            if (c == quote) return true;
            // A raw line break inside the quotes leaves the literal unfinished.
            if (c == '\r' || c == '\n') return false;
            if (c != '\\') {
                *out += c;
            } else if (!Escape(out)) {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

private:
    static bool IsNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    }

    char Peek() const { return text_[at_]; }

    bool Hex(size_t digits, uint32_t* value) {
        // at_ never passes the size, so the subtraction cannot wrap; too few characters fail
        // without moving the offset.
        if (text_.size() - at_ < digits) return false;
        *value = 0;
        for (size_t i = 0; i < digits; ++i) {
            const int digit = HexValue(text_[at_ + i]);
            if (digit < 0) return false;
            *value = *value * 16 + static_cast<uint32_t>(digit);
        }
        at_ += digits;
        return true;
    }

    bool Unicode(uint32_t* code) {
        if (!AtEnd() && Peek() == '{') {
            ++at_;
            uint32_t value = 0;
            size_t digits = 0;
            // The braced form takes any number of digits. Stopping once the value passes 0x10FFFF
            // also keeps the sum from overflowing.
            for (; !AtEnd() && HexValue(Peek()) >= 0; ++at_, ++digits) {
                value = value * 16 + static_cast<uint32_t>(HexValue(Peek()));
                if (value > 0x10FFFF) return false;
            }
            if (digits == 0 || AtEnd() || Peek() != '}') return false;
            ++at_;
            *code = value;
            return true;
        }
        if (!Hex(4, code)) return false;
        // A high surrogate followed by an escaped low one is one character.
        if (*code >= 0xD800 && *code <= 0xDBFF && text_.compare(at_, 2, "\\u") == 0) {
            const size_t mark = at_;
            at_ += 2;
            uint32_t low = 0;
            if (Hex(4, &low) && low >= 0xDC00 && low <= 0xDFFF) {
                *code = 0x10000 + ((*code - 0xD800) << 10) + (low - 0xDC00);
            } else {
                // When the second escape is not a low surrogate it is left to be read as its own
                // escape, and the lone high one becomes U+FFFD.
                at_ = mark;
            }
        }
        return true;
    }

    bool Escape(std::string* out) {
        if (AtEnd()) return false;
        const char c = text_[at_++];
        uint32_t code = 0;
        switch (c) {
        case 'n': *out += '\n'; return true;
        case 'r': *out += '\r'; return true;
        case 't': *out += '\t'; return true;
        case 'b': *out += '\b'; return true;
        case 'f': *out += '\f'; return true;
        case 'v': *out += '\v'; return true;
        case '0':
            // \0 followed by a digit would be an octal escape, which is rejected.
            if (!AtEnd() && Peek() >= '0' && Peek() <= '9') return false;  // no octal escapes
            *out += '\0';
            return true;
        case 'x':
            if (!Hex(2, &code)) return false;
            // \x gives a code from 0 to 0xFF, written as UTF-8: \xE9 becomes two bytes.
            AppendCharacter(code, out);
            return true;
        case 'u':
            if (!Unicode(&code)) return false;
            AppendCharacter(code, out);
            return true;
        case '\r':  // a line continuation adds nothing
            // A backslash before CR LF swallows both.
            if (!AtEnd() && Peek() == '\n') ++at_;
            return true;
        case '\n':
            return true;
        default:
            // \1 to \9 are rejected; any other character, such as a quote or a backslash, stands
            // for itself.
            if (c >= '1' && c <= '9') return false;
            *out += c;
            return true;
        }
    }

    // Only a reference is held, so the script text must outlive the Reader.
    const std::string& text_;
    size_t at_ = 0;
};

bool ParseCall(Reader& reader, DownloadCall* call) {
    if (!reader.TakeWord(kObject) || !reader.Take('.') || !reader.Name(&call->function) || !reader.Take('(')) {
        return false;
    }
    // An empty argument list is allowed.
    if (reader.Take(')')) return true;
    for (;;) {
        std::string arg;
        if (!reader.Literal(&arg)) return false;
        call->args.push_back(std::move(arg));
        if (reader.Take(')')) return true;
        // A trailing comma fails, because the next round then finds no literal.
        if (!reader.Take(',')) return false;
    }
}

}  // namespace

bool ParseDownloadCalls(const std::string& script, std::vector<DownloadCall>* calls) {
    calls->clear();
    Reader reader(script);
    std::vector<DownloadCall> found;
    for (;;) {
        // Any number of semicolons, none included, may separate or surround statements, so two
        // calls written back to back are accepted.
        while (reader.Take(';')) {
        }
        reader.SkipBlanks();
        if (reader.AtEnd()) break;
        DownloadCall call;
        if (!ParseCall(reader, &call)) return false;
        found.push_back(std::move(call));
    }
    // A script made only of blanks and semicolons is not a download script.
    if (found.empty()) return false;
    *calls = std::move(found);
    return true;
}

DownloadRow* DownloadRows::Find(const std::string& id) {
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const DownloadRow& r) { return r.id == id; });
    return row == rows_.end() ? nullptr : &*row;
}

bool DownloadRows::Apply(const DownloadCall& call) {
    const auto& a = call.args;
    if (a.empty()) return false;
    // The first argument is the row's id for every function.
    DownloadRow* row = Find(a[0]);
    if (call.function == "add_list" && a.size() >= 3) {
        if (!row) {
            // A new row goes to the end of the list, with status, progress and speed empty.
            rows_.push_back(DownloadRow{a[0], a[1], a[2], "", "", "", ""});
        } else {
            // A repeated add_list keeps the row's status, progress and speed.
            row->name = a[1];
            row->size = a[2];
        }
        return true;
    }
    // Every other function needs a listed id.
    if (!row) return false;
    if (call.function == "set_status" && a.size() >= 3) {
        row->status = a[1];
        row->status_text = a[2];
    } else if (call.function == "set_progress" && a.size() >= 2) {
        row->percent = a[1];
    } else if (call.function == "set_speed" && a.size() >= 2) {
        row->speed = a[1];
    } else if (call.function == "remove_item") {
        // The pointer is turned back into an index for erase, and it is not used after the erase.
        rows_.erase(rows_.begin() + (row - rows_.data()));
    } else {
        // An unknown function, or one with too few arguments, leaves the list unchanged.
        return false;
    }
    return true;
}

}  // namespace wke
