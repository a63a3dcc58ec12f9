// Feeds escaped texts to a real JavaScript parser (node) between single and between
// double quotes. Each literal must be ASCII, read alike by a GBK and a UTF-8 reader of the
// script, and read back as the decoded text.
#include "js_escape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hex_text.h"

namespace {

// what labels failures. utf8 chooses whether EscapeJsString reads the input as UTF-8 or GBK, and
// it also sets the encoding node uses to decode the original text when read is empty.
struct Case {
    const char* what;
    std::string text;
    bool utf8;
    std::string read;  // what the page must receive, in UTF-8; empty: the text itself, decoded
};

// Hex carries arbitrary bytes into the generated script as plain ASCII, so the script never
// depends on a source encoding.
std::string Hex(const std::string& text) { return BytesToHexText(BytesOf(text)); }

// Any byte at or above 0x80 could be read differently by the two decoders node applies to each
// literal.
bool IsAscii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// One line per case and quote: "ok", or what node read instead.
std::string RunNode(const std::vector<Case>& cases) {
    // Both files have fixed names in the test temp directory, so each run overwrites the previous
    // ones.
    const std::string script = testing::TempDir() + "escape_round_trip.js";
    const std::string output = testing::TempDir() + "escape_round_trip.txt";
    std::ofstream js(script);
    js << "const cases = [\n";
    for (const Case& c : cases) {
        // Each case is written once per quote character, so the output has two lines per case in
        // case order; the failure report below depends on that.
        for (const char quote : {'\'', '"'}) {
            const std::string literal = quote + EscapeJsString(c.text, c.utf8) + quote;
            EXPECT_TRUE(IsAscii(literal)) << c.what << ": " << Hex(literal);
            const std::string read = c.read.empty() ? "" : Hex(c.read);
            js << "  ['" << (c.utf8 ? "utf-8" : "gbk") << "', '" << Hex(c.text) << "', '" << read << "', '"
               << Hex(literal) << "'],\n";
        }
    }
    // For each entry the script builds the expected string: the given UTF-8 read text, or else the
    // original text decoded in its own encoding. It then decodes the literal's bytes both as GBK
    // and as UTF-8 and evaluates each one as a JavaScript expression. It prints "ok" only when
    // both readings equal the expected string. A syntax error is caught and reported as text.
    js << "];\n"
          "const decode = (encoding, hex) => new TextDecoder(encoding).decode(Buffer.from(hex, 'hex'));\n"
          "const parse = (source) => {\n"
          "  try { return new Function('return ' + source)(); } catch (e) { return 'syntax error: ' + e.message; }\n"
          "};\n"
          "for (const [encoding, text, read, literal] of cases) {\n"
          "  const expected = read ? decode('utf-8', read) : decode(encoding, text);\n"
          "  const results = ['gbk', 'utf-8'].map((reader) => parse(decode(reader, literal)));\n"
          "  const wrong = results.find((r) => r !== expected);\n"
          "  console.log(wrong === undefined ? 'ok' : 'read ' + JSON.stringify(wrong));\n"
          "}\n";
    js.close();
    // Stderr goes into the same file, so a node error message ends up in the compared output; a
    // non-zero exit status also fails the test.
    const std::string command = "node " + script + " > " + output + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EscapeJsString, NodeReadsEveryEscapedTextBackBetweenSingleAndDoubleQuotes) {
    std::string every_control;
    // Collects every control byte from 0x01 to 0x1F.
    for (int c = 1; c < 0x20; ++c) every_control += static_cast<char>(c);
    const std::string replacement = "\xEF\xBF\xBD";
    // Cases with a read value hold input the escaper cannot decode. Each unreadable byte becomes
    // one replacement character, and what follows is read afresh, so the quote after such a byte
    // still reaches the page as a quote.
    const std::vector<Case> cases = {
        {"quotes, backslash, line breaks", "it's \"quoted\" C:\\dir\r\nnext\nline\r", false, ""},
        {"every control byte", every_control, false, ""},
        {"GBK text", "\xCF\xC2\xD4\xD8\xC6\xF7", false, ""},                           // 下载器
        {"GBK characters ending in 0x5C", "\xD5\x5C\x81\x5C\xFD\x5C'\\", false, ""},   // 誠乗齖
        {"GBK beside quotes", "\"\xD6\xD0'\xCE\xC4\"", false, ""},
        {"GBK 81 5C 27", "\x81\x5C';alert(1);'", false, ""},
        {"GBK E4 27", "\xE4';alert(1);'", false, replacement + "';alert(1);'"},
        {"malformed GBK before a quote", "\x81';alert(1);'", false, replacement + "';alert(1);'"},
        {"lone lead byte at the end", "a\xB0", false, "a" + replacement},
        {"UTF-8 with the utf8 flag", "\xE4\xB8\xAD\xE6\x96\x87'\"\\\n", true, ""},    // 中文
        {"UTF-8 E4 27", "\xE4';alert(1);'", true, ""},
        {"UTF-8 81 5C 27", "\x81\\';alert(1);'", true, ""},
        {"UTF-8 four-byte character", "\xF0\x9F\x98\x80'", true, ""},
        {"UTF-8 cut short before a quote", "\xE4\xB8'", true, replacement + replacement + "'"},
        {"UTF-8 surrogate", "\xED\xA0\x80", true, replacement + replacement + replacement},
        {"empty", "", false, ""},
    };
    std::stringstream expected;
    // Two "ok" lines are expected per case, one for each quote.
    for (size_t i = 0; i < cases.size() * 2; ++i) expected << "ok\n";
    const std::string results = RunNode(cases);
    EXPECT_EQ(results, expected.str());
    if (results != expected.str()) {
        std::stringstream lines(results);
        std::string line;
        // Line i belongs to case i / 2, since each case was written once per quote. The bound
        // keeps extra lines, such as a node error message, from indexing past the cases.
        for (size_t i = 0; std::getline(lines, line); ++i) {
            if (line != "ok" && i / 2 < cases.size()) ADD_FAILURE() << cases[i / 2].what << ": " << line;
        }
    }
}

}  // namespace
