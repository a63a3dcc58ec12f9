// JSON values addressed by path, over nlohmann/json (members keep document order).
// Texts in and out are GBK. Portable.
//
// A path is empty (the root) or steps: member names separated by "." and 0-based
// indexes in brackets, as in data.list[0].name or [2].id. An index step on an object
// looks up the member named by the index's decimal text. Anything missing on the way
// reads as absent: the empty text, 0, type 0.
#pragma once
#include <memory>
#include <string>
#include <vector>

// <windows.h> defines GetObject as a macro; keep the member's own name here.
#pragma push_macro("GetObject")
#undef GetObject

struct JsonRoot;

class JsonDocument {
public:
    // Type codes.
    static constexpr int kNull = 0, kBoolean = 1, kNumber = 2, kObject = 4, kArray = 5, kString = 6, kOther = 255;

    JsonDocument();  // the root is an empty object
    // A copy is a second reference to the same document: changes show through both.
    JsonDocument(const JsonDocument& other) = default;
    JsonDocument& operator=(const JsonDocument& other) = default;
    ~JsonDocument() = default;

    // Drops this reference; the object then holds a new empty document of its own.
    void Destroy();
    JsonDocument Copy() const { return *this; }
    void Initialize();  // the root becomes an empty object
    // Replaces the document with the value of the text; false for invalid JSON (the
    // root is then null) and for the text null.
    bool Parse(const std::string& text);
    bool Clear();
    std::string ToText() const;

    // Not raw: the member becomes the text as a JSON string. Raw: the value is JSON
    // text ("" counts as {}), merged into an existing non-null value. False when the
    // parent is missing (no level is created) or the JSON is invalid.
    bool Set(const std::string& path, const std::string& value, bool raw = false);
    bool SetRaw(const std::string& path, const std::string& json);
    bool ResolvePath(const std::string& path) const;
    int Type(const std::string& path) const;
    // Numbers as ECMAScript writes them, objects as "[object Object]", arrays as their
    // elements' texts joined with ","; as_json: compact JSON. Null and absent give "".
    std::string GetText(const std::string& path, bool as_json = false) const;
    int Names(std::vector<std::string>& names, const std::string& path) const;
    int Count(const std::string& path) const;
    JsonDocument GetObject(const std::string& path) const;
    bool Push(const std::string& value, const std::string& path, bool raw = false);
    JsonDocument GetArrayObject(int index, const std::string& path) const;
    std::string GetArrayText(int index, const std::string& path, bool as_json = false) const;
    // An index at or beyond the end lengthens the array with null elements.
    bool SetArrayItem(int index, const std::string& path, const std::string& value, bool raw = false);
    bool RemoveArrayItem(int index, const std::string& path);
    bool Delete(const std::string& path);
    bool SetNumber(const std::string& path, double number);
    double GetNumber(const std::string& path) const;
    // Compact JSON of the value; "" when absent.
    std::string Stringify(const std::string& path) const;

private:
    std::shared_ptr<JsonRoot> root_;
};

#pragma pop_macro("GetObject")
