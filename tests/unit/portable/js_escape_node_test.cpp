// Feeds escaped texts to a real JavaScript parser (node) between single and between
// double quotes and compares what it reads back with the original text.
#include "js_escape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hex_text.h"

namespace {

struct Case {
    const char* what;
    std::string text;
    bool utf8;
};

std::string Hex(const std::string& text) { return BytesToHexText(BytesOf(text)); }

// One line per case and quote: "ok", or what node read instead.
std::string RunNode(const std::vector<Case>& cases) {
    const std::string script = testing::TempDir() + "escape_round_trip.js";
    const std::string output = testing::TempDir() + "escape_round_trip.txt";
    std::ofstream js(script);
    // The literal's bytes are decoded as the browser would see the script (GBK, or UTF-8
    // for texts passed on unconverted) and parsed as JavaScript source.
    js << "const cases = [\n";
    for (const Case& c : cases) {
        for (const char quote : {'\'', '"'}) {
            const std::string literal = quote + EscapeJsString(c.text, c.utf8) + quote;
            js << "  ['" << (c.utf8 ? "utf-8" : "gbk") << "', '" << Hex(c.text) << "', '" << Hex(literal) << "'],\n";
        }
    }
    js << "];\n"
          "for (const [encoding, text, literal] of cases) {\n"
          "  const decode = (hex) => new TextDecoder(encoding).decode(Buffer.from(hex, 'hex'));\n"
          "  let read;\n"
          "  try { read = new Function('return ' + decode(literal))(); } catch (e) { read = 'syntax error: ' + e.message; }\n"
          "  console.log(read === decode(text) ? 'ok' : 'read ' + JSON.stringify(read));\n"
          "}\n";
    js.close();
    const std::string command = "node " + script + " > " + output + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EscapeJsString, NodeReadsEveryEscapedTextBackBetweenSingleAndDoubleQuotes) {
    std::string every_control;
    for (int c = 1; c < 0x20; ++c) every_control += static_cast<char>(c);
    const std::vector<Case> cases = {
        {"quotes, backslash, line breaks", "it's \"quoted\" C:\\dir\r\nnext\nline\r", false},
        {"every control byte", every_control, false},
        {"GBK text", "\xCF\xC2\xD4\xD8\xC6\xF7", false},                           // 下载器
        {"GBK characters ending in 0x5C", "\xD5\x5C\x81\x5C\xFD\x5C'\\", false},   // 誠乗齖
        {"GBK beside quotes", "\"\xD6\xD0'\xCE\xC4\"", false},
        {"malformed GBK before a quote", "\x81';alert(1);'", false},
        {"lone lead byte at the end", "a\xB0", false},
        {"UTF-8 with the utf8 flag", "\xE4\xB8\xAD\xE6\x96\x87'\"\\\n", true},
        {"UTF-8 four-byte character", "\xF0\x9F\x98\x80'", true},
        {"empty", "", false},
    };
    std::stringstream expected;
    for (size_t i = 0; i < cases.size() * 2; ++i) expected << "ok\n";
    const std::string results = RunNode(cases);
    EXPECT_EQ(results, expected.str());
    if (results != expected.str()) {
        std::stringstream lines(results);
        std::string line;
        for (size_t i = 0; std::getline(lines, line); ++i) {
            if (line != "ok" && i / 2 < cases.size()) ADD_FAILURE() << cases[i / 2].what << ": " << line;
        }
    }
}

}  // namespace
