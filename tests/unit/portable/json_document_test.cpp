#include "json_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A parse failure fails the current test, but the document is still returned so later reads see
// the failed state.
JsonDocument Parsed(const std::string& text) {
    JsonDocument doc;
    EXPECT_TRUE(doc.Parse(text)) << text;
    return doc;
}

TEST(JsonDocument, ReadsTheServiceRepliesAsTheProgramsDo) {
    const struct {
        const char* reply;
        const char* path;
        const char* expected;
    } cases[] = {
        {R"({"code":1})", "code", "1"},
        {R"({"code":"1"})", "code", "1"},
        {R"({"code":true})", "code", "true"},
        {R"({"code":null})", "code", ""},
        {R"({"msg":"x"})", "code", ""},
        {R"({"data":{"wait":3.0,"show":1}})", "data.wait", "3"},
        {R"({"data":{"list":[{"name":"a"},{"name":"b"}]}})", "data.list[1].name", "b"},
        {R"([{"id":7},{"id":8},{"id":9}])", "[2].id", "9"},
        {R"({"a":[[1,2],[3,4]]})", "a[1][0]", "3"},
        {R"({"a":{"0":"zero"}})", "a[0]", "zero"},  // an index step on an object names a member
        {R"({"a":[1,2]})", "a[5]", ""},
        {R"({"a":[1,2]})", "a.b", ""},
        {R"({"a":"s"})", "a[0]", ""},
        {R"({"a":1})", "a[x]", ""},
        {R"({"a":1})", "a[", ""},
        {R"({"a":{"b":{}}})", "a", "[object Object]"},
        {R"({"a":[1,null,"a"]})", "a", "1,,a"},
        {R"({"a":[1,[2,3],{"b":1}]})", "a", "1,2,3,[object Object]"},
        {R"({"":{"x":5}})", ".x", "5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.reply).GetText(c.path), c.expected) << c.reply << " @ " << c.path;
}

TEST(JsonDocument, NumbersReadAsEcmaScriptWritesThem) {
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {"1", "1"},           {"1.0", "1"},         {"3.0", "3"},          {"0.1", "0.1"},
        {"1e21", "1e+21"},    {"1e20", "100000000000000000000"},           {"1e-7", "1e-7"},
        {"0.000001", "0.000001"}, {"-0", "0"},       {"-0.0", "0"},         {"-1.5", "-1.5"},
        {"123456789012", "123456789012"},           {"1.2345e-10", "1.2345e-10"}, {"2.5e25", "2.5e+25"},
        {"0.1e1", "1"},       {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"5e-324", "5e-324"}, {"12345678901234567890", "12345678901234567000"},
        {"0.30000000000000004", "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        // Each number is wrapped as member "n" so it can be read by path.
        const std::string text = std::string("{\"n\":") + c.json + "}";
        JsonDocument doc = Parsed(text);
        EXPECT_EQ(doc.GetText("n"), c.expected) << c.json;
        // With the second argument true, numbers still give the same text. For example, 1e21 turns
        // to exponent form while 1e20 stays positional, and 1e-7 uses an exponent while 0.000001
        // does not. 12345678901234567890 prints its nearest double in shortest form, and -0 prints
        // "0".
        EXPECT_EQ(doc.GetText("n", true), c.expected) << c.json;
    }
    JsonDocument doc;
    EXPECT_TRUE(doc.SetNumber("nan", std::nan("")));
    EXPECT_TRUE(doc.SetNumber("inf", -std::numeric_limits<double>::infinity()));
    EXPECT_EQ(doc.GetText("nan"), "NaN");
    EXPECT_EQ(doc.GetText("inf"), "-Infinity");
    // NaN and infinity read with their JavaScript names but are written as null by ToText, since
    // JSON has no form for them.
    EXPECT_EQ(doc.ToText(), R"({"nan":null,"inf":null})");
}

TEST(JsonDocument, InvalidTextGivesFalseAndEmptyReads) {
    // HTML, empty text, a top-level null, an unclosed object, single quotes, a trailing comma,
    // text after the value and a lone high surrogate escape are all refused.
    const char* texts[] = {"<html><body>502 Bad Gateway</body></html>", "", "null", "{\"a\":1", "{'a':1}",
                           "[1,]", "{\"a\":1} x", "\"\\ud800\""};
    for (const char* text : texts) {
        JsonDocument doc;
        EXPECT_FALSE(doc.Parse(text)) << text;
        // After a failed parse every read gives empty text, kNull, a count of 0 or the number 0.
        EXPECT_EQ(doc.GetText("code"), "") << text;
        EXPECT_EQ(doc.GetText(""), "") << text;
        EXPECT_EQ(doc.Type(""), JsonDocument::kNull) << text;
        EXPECT_EQ(doc.Count(""), 0) << text;
        EXPECT_EQ(doc.GetNumber("a"), 0) << text;
    }
    // Whitespace around the value is accepted, and so is a scalar at the top level.
    EXPECT_TRUE(Parsed(" \r\n\t{\"a\":1} \n").ResolvePath("a"));
    EXPECT_TRUE(Parsed("5").ResolvePath(""));
}

TEST(JsonDocument, DeepNestingIsRefusedRatherThanWalked) {
    JsonDocument doc;
    // A nesting depth of 100000 is refused and leaves a null document, while 200 levels parse, so
    // the depth limit lies between the two.
    EXPECT_FALSE(doc.Parse(std::string(100000, '[') + std::string(100000, ']')));
    EXPECT_EQ(doc.ToText(), "null");
    EXPECT_TRUE(doc.Parse(std::string(200, '[') + std::string(200, ']')));
}

TEST(JsonDocument, GbkTextCrossesAsUnicodeWithEscapesAndSurrogatePairs) {
    // 下载 as GBK bytes, once raw and once as \u escapes; an emoji has no GBK form.
    JsonDocument doc = Parsed("{\"\xC3\xFB\":\"\xCF\xC2\xD4\xD8\",\"e\":\"\\u4e0b\\u8f7d\",\"s\":\"\\ud83d\\ude00!\","
                              "\"q\":\"a\\\"b\\\\c\\/d\\n\\t\\u0001\"}");
    EXPECT_EQ(doc.GetText("\xC3\xFB"), "\xCF\xC2\xD4\xD8");
    EXPECT_EQ(doc.GetText("e"), "\xCF\xC2\xD4\xD8");
    // The surrogate pair joins into one character with no GBK form, which becomes a single "?".
    EXPECT_EQ(doc.GetText("s"), "?!");
    EXPECT_EQ(doc.GetText("q"), "a\"b\\c/d\n\t\x01");
    EXPECT_EQ(doc.GetText("q", true), "\"a\\\"b\\\\c/d\\n\\t\\u0001\"");
    std::vector<std::string> names;
    // Names fills the vector in document order and returns the count.
    EXPECT_EQ(doc.Names(names, ""), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"\xC3\xFB", "e", "s", "q"}));
    EXPECT_EQ(doc.GetText("s", true), "\"?!\"");
    // The second byte of this character is "[": a path takes it as part of the name.
    EXPECT_EQ(Parsed("{\"\x81\x5B\":{\"k\":[4]}}").GetText("\x81\x5B.k[0]"), "4");
}

TEST(JsonDocument, MembersKeepDocumentOrderInTextAndNames) {
    JsonDocument doc = Parsed(R"({"z":1,"a":{"y":[true,false,null],"b":"x"},"m":-2.5})");
    // Members keep insertion order rather than being sorted, so ToText reproduces this input
    // exactly.
    EXPECT_EQ(doc.ToText(), R"({"z":1,"a":{"y":[true,false,null],"b":"x"},"m":-2.5})");
    EXPECT_EQ(doc.Stringify("a"), R"({"y":[true,false,null],"b":"x"})");
    EXPECT_EQ(doc.GetText("a", true), R"({"y":[true,false,null],"b":"x"})");
    EXPECT_EQ(doc.Stringify("nothing"), "");
    // A missing path stringifies as empty text, while a null value gives "null".
    EXPECT_EQ(doc.Stringify("a.y[2]"), "null");
    std::vector<std::string> names = {"stale"};
    // Names clears the vector first, so the stale entry is gone.
    EXPECT_EQ(doc.Names(names, "a"), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"y", "b"}));
    // On an array, Names returns 0 and leaves the vector empty.
    EXPECT_EQ(doc.Names(names, "a.y"), 0);
    EXPECT_TRUE(names.empty());
}

TEST(JsonDocument, TypesCountsAndNumbers) {
    JsonDocument doc = Parsed(R"({"n":null,"b":false,"i":2,"o":{},"a":[1,2,3],"s":"t"})");
    const struct {
        const char* path;
        int type;
    } cases[] = {{"n", 0}, {"b", 1}, {"i", 2}, {"o", 4}, {"a", 5}, {"s", 6}, {"none", 0}, {"none.deeper", 0}, {"", 4}};
    for (const auto& c : cases) EXPECT_EQ(doc.Type(c.path), c.type) << c.path;
    EXPECT_EQ(doc.Count("a"), 3);
    EXPECT_EQ(doc.Count("o"), 0);
    EXPECT_EQ(doc.GetNumber("i"), 2);
    EXPECT_EQ(doc.GetNumber("s"), 0);
    // A member holding null gives false, the same as a missing path.
    EXPECT_FALSE(doc.ResolvePath("n"));
    EXPECT_TRUE(doc.ResolvePath("b"));
    EXPECT_EQ(doc.GetArrayText(0, "a"), "1");
    EXPECT_EQ(doc.GetArrayText(3, "a"), "");
    // Negative and out-of-range indexes read as empty text.
    EXPECT_EQ(doc.GetArrayText(-1, "a"), "");
    EXPECT_EQ(Parsed("[5]").GetArrayText(0, ""), "5");
}

TEST(JsonDocument, SetWritesStringsOrRawJsonButCreatesNoLevel) {
    JsonDocument doc;
    // A fresh document is an empty object.
    EXPECT_EQ(doc.ToText(), "{}");
    EXPECT_TRUE(doc.Set("name", "\xCF\xC2\xD4\xD8"));
    EXPECT_TRUE(doc.Set("n", "5"));
    // With the raw flag, empty text creates an empty object, so "o.list" can then be set beneath
    // it.
    EXPECT_TRUE(doc.Set("o", "", true));
    EXPECT_TRUE(doc.Set("o.list", "[1]", true));
    // Set creates no missing parent, and raw text that is not valid JSON is refused.
    EXPECT_FALSE(doc.Set("missing.child", "x"));
    EXPECT_FALSE(doc.Set("o.x", "{bad", true));
    EXPECT_EQ(doc.ToText(), "{\"name\":\"\xCF\xC2\xD4\xD8\",\"n\":\"5\",\"o\":{\"list\":[1]}}");
    EXPECT_TRUE(doc.Set("o.list[3]", "end"));
    // Setting index 3 on a one-item array pads the gap with nulls.
    EXPECT_EQ(doc.Stringify("o.list"), R"([1,null,null,"end"])");
    // A name step on an array fails.
    EXPECT_FALSE(doc.Set("o.list.name", "x"));
    EXPECT_TRUE(doc.Set("name", "again"));  // not raw: replaced, never merged
    EXPECT_EQ(doc.GetText("name"), "again");
}

TEST(JsonDocument, RawSetMergesIntoAnExistingValue) {
    JsonDocument doc = Parsed(R"({"arr":[1],"obj":{"s":"a","b":true,"o":{"x":1},"l":[1]},"str":"keep","num":{"n":1,"m":2}})");
    EXPECT_TRUE(doc.Set("arr", "[2,3]", true));
    EXPECT_TRUE(doc.Set("arr", "4", true));
    EXPECT_EQ(doc.Stringify("arr"), "[1,2,3,4]");
    // Raw Set merges: arrays append, including a raw scalar like 4, and objects merge member by
    // member. Strings and bools are replaced, nested objects merge, nested arrays append and new
    // members are added.
    EXPECT_TRUE(doc.Set("obj", R"({"s":"b","b":false,"o":{"y":2},"l":[2],"new":null})", true));
    EXPECT_EQ(doc.Stringify("obj"), R"({"s":"b","b":false,"o":{"x":1,"y":2},"l":[1,2],"new":null})");
    EXPECT_TRUE(doc.Set("str", R"({"a":1})", true));  // another kind stays as it is
    EXPECT_EQ(doc.GetText("str"), "keep");
    // An existing number stops the merge; what came before it stays merged.
    EXPECT_FALSE(doc.Set("num", R"({"z":0,"n":5,"after":1})", true));
    EXPECT_EQ(doc.Stringify("num"), R"({"n":1,"m":2,"z":0})");
    // SetRaw replaces the whole value and refuses text that is not valid JSON.
    EXPECT_TRUE(doc.SetRaw("num", "[]"));  // SetRaw replaces
    EXPECT_EQ(doc.Stringify("num"), "[]");
    EXPECT_FALSE(doc.SetRaw("num", "nope"));
}

TEST(JsonDocument, ArrayOperations) {
    JsonDocument doc = Parsed(R"({"a":"not an array","list":[{"id":1},{"id":2}]})");
    // Pushing onto a value that is not an array replaces it with a new array holding the pushed
    // item.
    EXPECT_TRUE(doc.Push("x", "a"));
    EXPECT_TRUE(doc.Push(R"({"k":1})", "a", true));
    EXPECT_EQ(doc.Stringify("a"), R"(["x",{"k":1}])");
    // A missing member is created as an array, but a missing parent makes Push fail.
    EXPECT_TRUE(doc.Push("fresh", "b"));
    EXPECT_FALSE(doc.Push("x", "no.parent"));
    EXPECT_EQ(doc.Stringify("b"), R"(["fresh"])");

    // Writing index 4 into the one-item array pads with nulls. Raw "5" lands as a number, while
    // non-raw "first" lands as a string.
    EXPECT_TRUE(doc.SetArrayItem(4, "b", "5", true));
    EXPECT_TRUE(doc.SetArrayItem(0, "b", "first"));
    EXPECT_EQ(doc.Stringify("b"), R"(["first",null,null,null,5])");
    // Nulls read as empty between the commas.
    EXPECT_EQ(doc.GetText("b"), "first,,,,5");
    // The target at list[0] is an object, not an array, so the write fails.
    EXPECT_FALSE(doc.SetArrayItem(0, "list[0]", "x"));
    EXPECT_FALSE(doc.SetArrayItem(-1, "b", "x"));
    EXPECT_FALSE(doc.SetArrayItem(2147483647, "b", "x"));  // a gap too long to hold: refused, nothing lost
    EXPECT_EQ(doc.Count("b"), 5);

    EXPECT_TRUE(doc.RemoveArrayItem(1, "b"));
    // Removing index 1 shifts the later items down; an index past the end gives false.
    EXPECT_FALSE(doc.RemoveArrayItem(10, "b"));
    EXPECT_EQ(doc.Count("b"), 4);

    JsonDocument second = doc.GetArrayObject(1, "list");
    EXPECT_EQ(second.ToText(), R"({"id":2})");
    second.Set("id", "changed");
    EXPECT_EQ(doc.GetText("list[1].id"), "2");  // a copy, not a reference
    // A missing item or path yields a null document rather than failing.
    EXPECT_EQ(doc.GetArrayObject(9, "list").ToText(), "null");
    EXPECT_EQ(doc.GetObject("list[0]").GetText("id"), "1");
    EXPECT_EQ(doc.GetObject("nothing").Type(""), JsonDocument::kNull);
}

TEST(JsonDocument, DeleteClearAndCopies) {
    JsonDocument doc = Parsed(R"({"a":1,"b":[1,2],"c":{"d":1}})");
    EXPECT_TRUE(doc.Delete("c.d"));
    EXPECT_TRUE(doc.Delete("b[0]"));
    // An index out of range, a missing member and the empty path all give false.
    EXPECT_FALSE(doc.Delete("b[5]"));
    EXPECT_FALSE(doc.Delete("zz"));
    EXPECT_FALSE(doc.Delete(""));
    EXPECT_EQ(doc.ToText(), R"({"a":1,"b":[2],"c":{}})");

    JsonDocument copy = doc.Copy();
    copy.Set("added", "yes");
    EXPECT_EQ(doc.GetText("added"), "yes");  // one document, two references
    // Destroy empties only this handle, leaving the shared document with doc.
    copy.Destroy();
    EXPECT_EQ(copy.ToText(), "{}");
    EXPECT_EQ(doc.GetText("added"), "yes");

    EXPECT_TRUE(doc.Clear());
    EXPECT_EQ(doc.ToText(), "{}");
    EXPECT_TRUE(doc.SetNumber("", 7));
    // SetNumber with the empty path replaces the root with a scalar.
    EXPECT_EQ(doc.ToText(), "7");
    doc.Initialize();
    EXPECT_EQ(doc.ToText(), "{}");
}

}  // namespace
