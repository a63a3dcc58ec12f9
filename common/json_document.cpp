/*
 * Holds a JSON document behind a shared JsonRoot and reads and writes it by path, with GBK text on
 * the outside and UTF-8 inside. ParsePath converts a GBK path to UTF-8 and splits it into Steps;
 * Child and Walk follow those steps from the root, and Resolve combines both. Writers use Assign,
 * PutElement and Merge, and MakeValue or ParseValue build the incoming value first. Readers turn
 * values into text with Serialize or PlainText and convert the result back to GBK. Copies of a
 * JsonDocument share one root, so a change made through any copy shows in all of them.
 */
#include "json_document.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gbk_codec.h"


using Json = nlohmann::ordered_json;

// The value lives behind a shared_ptr, so copying a JsonDocument shares it. Destroy swaps the
// pointer, which leaves the other copies on the old root.
struct JsonRoot {
    Json value = Json::object();
};

namespace {

// Deeper documents are refused: the readers below walk values recursively.
constexpr int kMaxDepth = 512;

// One path step: an index step when is_index is set, which uses index; otherwise a name step,
// which uses name.
struct Step {
    bool is_index;
    std::string name;
    size_t index;
};

// False for a malformed index step. Names are matched in UTF-8, which is also where a
// "[" or "." can never be the second byte of a character.
bool ParsePath(const std::string& gbk_path, std::vector<Step>& steps) {
    const std::string path = GbkToUtf8(gbk_path);
    size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '[') {
            const size_t close = path.find(']', i);
            // "[]" and an unclosed "[" are both malformed.
            if (close == std::string::npos || close == i + 1) return false;
            size_t index = 0;
            for (size_t k = i + 1; k < close; ++k) {
                // The bound allows index*10+9 to fit in size_t before the multiply. "[12]" gives 1
                // and then 12. Any non-digit fails, including a byte of 0x80 or more, which is
                // negative when char is signed.
                if (path[k] < '0' || path[k] > '9' || index > (SIZE_MAX - 9) / 10) return false;
                index = index * 10 + static_cast<size_t>(path[k] - '0');
            }
            steps.push_back({true, "", index});
            i = close + 1;
            continue;
        }
        if (path[i] == '.') {
            if (steps.empty()) steps.push_back({false, "", 0});  // ".a": an empty first name
            ++i;
        }
        // A name runs to the next "." or "[" and may be empty, so "a." gives the steps a and "",
        // and "a..b" gives a, "" and b.
        size_t end = path.find_first_of(".[", i);
        if (end == std::string::npos) end = path.size();
        steps.push_back({false, path.substr(i, end - i), 0});
        i = end;
    }
    return true;
}

const Json* Child(const Json& parent, const Step& step) {
    if (parent.is_object()) {
        // On an object, an index step looks up the member whose name is the decimal text, so "[3]"
        // finds member "3".
        const auto it = parent.find(step.is_index ? std::to_string(step.index) : step.name);
        return it == parent.end() ? nullptr : &*it;
    }
    // An array takes only in-range index steps. A scalar has no children.
    if (parent.is_array() && step.is_index && step.index < parent.size()) return &parent[step.index];
    return nullptr;
}

const Json* Walk(const Json& root, const std::vector<Step>& steps, size_t count) {
    const Json* at = &root;
    // The walk stops at null as soon as any step misses. Callers pass count = size-1 to reach the
    // parent of the last step.
    for (size_t i = 0; i < count && at; ++i) at = Child(*at, steps[i]);
    return at;
}

const Json* Resolve(const Json& root, const std::string& path) {
    std::vector<Step> steps;
    return ParsePath(path, steps) ? Walk(root, steps, steps.size()) : nullptr;
}

Json* Resolve(Json& root, const std::string& path) {
    // The pointer refers into the caller's non-const root, so the cast only restores access the
    // caller already has.
    return const_cast<Json*>(Resolve(static_cast<const Json&>(root), path));
}

// Element `index` of an array, lengthening it with nulls when needed, up to a length
// any real document stays far below.
bool PutElement(Json& array, size_t index, const Json& value) {
    // 1 << 24 is 16777216 elements.
    constexpr size_t kMaxArrayLength = size_t{1} << 24;
    if (index >= kMaxArrayLength) return false;
    // Growing fills the gap with null: index 20 on a 3-element array resizes it to 21 and leaves
    // elements 3 to 19 null. get_ref needs an array, which both callers check first.
    if (index >= array.size()) array.get_ref<Json::array_t&>().resize(index + 1);
    array[index] = value;
    return true;
}

// The value at the path becomes `value`; the parent must exist.
bool Assign(Json& root, const std::string& path, const Json& value) {
    std::vector<Step> steps;
    if (!ParsePath(path, steps)) return false;
    // An empty path replaces the whole root.
    if (steps.empty()) {
        root = value;
        return true;
    }
    // Only the last step is created. Missing intermediate levels make the parent null, and the
    // assignment fails.
    Json* parent = const_cast<Json*>(Walk(root, steps, steps.size() - 1));
    const Step& last = steps.back();
    // operator[] creates or overwrites the member. An index step on an object writes the key as
    // decimal text, so "[2]" writes "2".
    if (parent && parent->is_object()) {
        (*parent)[last.is_index ? std::to_string(last.index) : last.name] = value;
        return true;
    }
    // A name step on an array fails, as does a scalar parent.
    if (parent && parent->is_array() && last.is_index) return PutElement(*parent, last.index, value);
    return false;
}

bool ParseValue(const std::string& gbk, Json& out) {
    bool too_deep = false;
    // The callback always returns true, so every value is kept; it only records that the depth
    // passed kMaxDepth.
    const Json::parser_callback_t depth_check = [&too_deep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxDepth) too_deep = true;
        return true;
    };
    try {
        // With allow_exceptions false, invalid text yields a discarded value rather than throwing.
        // Any exception that is still thrown counts as a failure.
        out = Json::parse(GbkToUtf8(gbk), depth_check, false);
    } catch (const std::exception&) {
        too_deep = true;
    }
    // On failure out is left null, which Parse tests. The valid text "null" also leaves null but
    // returns true.
    if (out.is_discarded() || too_deep) {
        out = nullptr;
        return false;
    }
    return true;
}

// A text given to Set, Push or SetArrayItem: a string, or JSON when raw ("" is {}).
bool MakeValue(const std::string& text, bool raw, Json& out) {
    if (!raw) {
        out = GbkToUtf8(text);
        return true;
    }
    // Raw text is parsed as JSON, and an empty text is replaced by "{}" first.
    return ParseValue(text.empty() ? "{}" : text, out);
}

// Merges `value` into `existing`; false when an existing number stops it.
bool Merge(Json& existing, const Json& value) {
    if (existing.is_array()) {
        if (value.is_array()) {
            // An array value is appended element by element, anything else as one element: [1]
            // with [2,3] gives [1,2,3], and [1] with {"a":1} gives [1,{"a":1}].
            for (const Json& element : value) existing.push_back(element);
        } else {
            existing.push_back(value);
        }
        return true;
    }
    // A scalar existing value, or an object paired with a non-object value, is left unchanged and
    // still reports success.
    if (!existing.is_object() || !value.is_object()) return true;
    for (const auto& member : value.items()) {
        const auto it = existing.find(member.key());
        // New members and members holding a string, boolean or null are overwritten. Objects and
        // arrays are merged recursively.
        if (it == existing.end() || it->is_string() || it->is_boolean() || it->is_null()) {
            existing[member.key()] = member.value();
        } else if (it->is_number()) {
            return false;
        } else if (!Merge(*it, member.value())) {
            return false;
        }
    }
    return true;
}

// ECMAScript's Number::toString: integers without a point, the shortest digits that
// read back to the same double, exponent form from 1e21 up and below 1e-6.
std::string NumberText(double number) {
    if (std::isnan(number)) return "NaN";
    if (number == 0) return "0";  // -0 too
    if (number < 0) return "-" + NumberText(-number);
    if (std::isinf(number)) return "Infinity";
    char buffer[64];
    // With no precision given, to_chars writes the shortest digits that read back to the same
    // double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);  // d[.ddd]e±XX
    const size_t e = scientific.find('e');
    // digits are the significant digits without the point. For "1.23456e+02" that is "123456"; for
    // "1e+02" (e = 1) it is just "1".
    const std::string digits = scientific.substr(0, 1) + (e > 1 ? scientific.substr(2, e - 2) : "");
    const int k = static_cast<int>(digits.size());
    // 123.456 gives k=6 and n=2+1=3. atoi reads the sign of "+02" or "-06" itself.
    const int n = std::atoi(scientific.c_str() + e + 1) + 1;  // value = 0.digits × 10^n
    // An integer-valued number is padded with zeros: 100 has digits "1", k=1, n=3, giving "100".
    if (k <= n && n <= 21) return digits + std::string(static_cast<size_t>(n - k), '0');
    // 123.456 with n=3 gives "123" + "." + "456".
    if (0 < n && n <= 21) return digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    // 0.000001 has n=-5 and gives "0." followed by five zeros and "1".
    if (-6 < n && n <= 0) return "0." + std::string(static_cast<size_t>(-n), '0') + digits;
    // 1e21 has n=22 and gives "1e+21"; 1e-7 has n=-6 and gives "1e-7".
    const std::string exponent = (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
    return k == 1 ? digits + exponent : digits.substr(0, 1) + "." + digits.substr(1) + exponent;
}

std::string QuotedJsonString(const std::string& utf8) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0x0F];
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// Compact JSON in UTF-8, numbers as NumberText writes them.
std::string Serialize(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
        // Integers go through double too, so every number prints as NumberText prints doubles. NaN
        // and infinities, which SetNumber can store, print as null.
        const double number = value.get<double>();
        return std::isfinite(number) ? NumberText(number) : "null";
    }
    case Json::value_t::string: return QuotedJsonString(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        std::string out = "[";
        // out.size() > 1 means something follows the "[", so a comma goes before every element
        // except the first.
        for (const Json& element : value) out += (out.size() > 1 ? "," : "") + Serialize(element);
        return out + "]";
    }
    case Json::value_t::object: {
        std::string out = "{";
        for (const auto& member : value.items()) {
            out += (out.size() > 1 ? "," : "") + QuotedJsonString(member.key()) + ":" + Serialize(member.value());
        }
        return out + "}";
    }
    // null and any other kind of value, such as discarded or binary, give "null".
    default: return "null";
    }
}

// The value as ECMAScript's String() gives it, in UTF-8.
std::string PlainText(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string: return value.get_ref<const std::string&>();
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return NumberText(value.get<double>());
    case Json::value_t::object: return "[object Object]";
    case Json::value_t::array: {
        std::string out;
        // Nested arrays flatten as String() does: [1,[2,3]] gives "1,2,3", and [1,null] gives
        // "1,".
        for (size_t i = 0; i < value.size(); ++i) out += (i ? "," : "") + PlainText(value[i]);
        return out;
    }
    default: return "";
    }
}

std::string TextOfValue(const Json* value, bool as_json) {
    // null and absent both give "", unlike Stringify, which writes null for a null value.
    if (!value || value->is_null()) return "";
    return Utf8ToGbkReplacing(as_json ? Serialize(*value) : PlainText(*value));
}

const Json* Element(const Json* array, int index) {
    // A null pointer, a non-array, a negative index and an index past the end all give null.
    if (!array || !array->is_array() || index < 0 || static_cast<size_t>(index) >= array->size()) return nullptr;
    return &(*array)[static_cast<size_t>(index)];
}

}  // namespace

// Each new document gets its own root and shares nothing.
JsonDocument::JsonDocument() : root_(std::make_shared<JsonRoot>()) {}

void JsonDocument::Destroy() { root_ = std::make_shared<JsonRoot>(); }

// Initialize and Clear change the shared value in place, so every copy sees the empty object.
void JsonDocument::Initialize() { root_->value = Json::object(); }

bool JsonDocument::Parse(const std::string& text) {
    // A failed parse leaves the shared root null, so the previous content is gone for every copy.
    ParseValue(text, root_->value);
    return !root_->value.is_null();
}

bool JsonDocument::Clear() {
    root_->value = Json::object();
    return true;
}

std::string JsonDocument::ToText() const { return Utf8ToGbkReplacing(Serialize(root_->value)); }

bool JsonDocument::Set(const std::string& path, const std::string& value, bool raw) {
    Json made;
    // The value is built before anything is touched, so invalid JSON leaves the document
    // unchanged.
    if (!MakeValue(value, raw, made)) return false;
    Json* existing = Resolve(root_->value, path);
    // Only raw values merge. A non-raw value, or a target that is absent or null, is assigned. For
    // example, raw {"c":"y","d":1} into {"c":"x"} gives {"c":"y","d":1}.
    if (raw && existing && !existing->is_null()) return Merge(*existing, made);
    return Assign(root_->value, path, made);
}

// Unlike Set, SetRaw never merges and never substitutes {} for "", so an empty text fails.
bool JsonDocument::SetRaw(const std::string& path, const std::string& json) {
    Json made;
    return ParseValue(json, made) && Assign(root_->value, path, made);
}

bool JsonDocument::ResolvePath(const std::string& path) const {
    const Json* value = Resolve(root_->value, path);
    // A member holding null counts as absent.
    return value && !value->is_null();
}

int JsonDocument::Type(const std::string& path) const {
    const Json* value = Resolve(root_->value, path);
    // An absent value and a null value both give kNull.
    if (!value) return kNull;
    switch (value->type()) {
    case Json::value_t::null: return kNull;
    case Json::value_t::boolean: return kBoolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return kNumber;
    case Json::value_t::object: return kObject;
    case Json::value_t::array: return kArray;
    case Json::value_t::string: return kString;
    default: return kOther;
    }
}

std::string JsonDocument::GetText(const std::string& path, bool as_json) const {
    return TextOfValue(Resolve(root_->value, path), as_json);
}

int JsonDocument::Names(std::vector<std::string>& names, const std::string& path) const {
    names.clear();
    const Json* value = Resolve(root_->value, path);
    if (!value || !value->is_object()) return 0;
    // Names come out in document order, because ordered_json keeps insertion order. The vector is
    // cleared first, so an absent path leaves it empty.
    for (const auto& member : value->items()) names.push_back(Utf8ToGbkReplacing(member.key()));
    return static_cast<int>(names.size());
}

int JsonDocument::Count(const std::string& path) const {
    const Json* value = Resolve(root_->value, path);
    return value && value->is_array() ? static_cast<int>(value->size()) : 0;
}

JsonDocument JsonDocument::GetObject(const std::string& path) const {
    JsonDocument copy;
    const Json* value = Resolve(root_->value, path);
    // The value is copied into a new root, so unlike the copy constructor the result does not
    // share with this document. An absent path gives a null root.
    copy.root_->value = value ? *value : Json();
    return copy;
}

bool JsonDocument::Push(const std::string& value, const std::string& path, bool raw) {
    Json made;
    if (!MakeValue(value, raw, made)) return false;
    Json* array = Resolve(root_->value, path);
    if (!array || !array->is_array()) {
        // A missing or non-array value is replaced by []: pushing "x" to "list" when list is "abc"
        // leaves ["x"]. The parent must still exist.
        if (!Assign(root_->value, path, Json::array())) return false;
        array = Resolve(root_->value, path);
    }
    // array is set here, because a successful Assign means the second Resolve reaches the value it
    // just wrote.
    array->push_back(made);
    return true;
}

JsonDocument JsonDocument::GetArrayObject(int index, const std::string& path) const {
    JsonDocument copy;
    const Json* element = Element(Resolve(root_->value, path), index);
    copy.root_->value = element ? *element : Json();
    return copy;
}

std::string JsonDocument::GetArrayText(int index, const std::string& path, bool as_json) const {
    return TextOfValue(Element(Resolve(root_->value, path), index), as_json);
}

bool JsonDocument::SetArrayItem(int index, const std::string& path, const std::string& value, bool raw) {
    Json made;
    Json* array = Resolve(root_->value, path);
    // Unlike Push, SetArrayItem never creates the array. A raw value replaces the element and is
    // not merged.
    if (index < 0 || !array || !array->is_array() || !MakeValue(value, raw, made)) return false;
    return PutElement(*array, static_cast<size_t>(index), made);
}

bool JsonDocument::RemoveArrayItem(int index, const std::string& path) {
    Json* array = Resolve(root_->value, path);
    if (!Element(array, index)) return false;
    // The following elements move down by one.
    array->erase(static_cast<size_t>(index));
    return true;
}

bool JsonDocument::Delete(const std::string& path) {
    std::vector<Step> steps;
    // An empty path is refused, so the root itself cannot be deleted.
    if (!ParsePath(path, steps) || steps.empty()) return false;
    Json* parent = const_cast<Json*>(Walk(root_->value, steps, steps.size() - 1));
    const Step& last = steps.back();
    // On an object, success means a member with that key existed.
    if (parent && parent->is_object()) return parent->erase(last.is_index ? std::to_string(last.index) : last.name) > 0;
    if (parent && parent->is_array() && last.is_index && last.index < parent->size()) {
        parent->erase(last.index);
        return true;
    }
    return false;
}

bool JsonDocument::SetNumber(const std::string& path, double number) { return Assign(root_->value, path, number); }

double JsonDocument::GetNumber(const std::string& path) const {
    const Json* value = Resolve(root_->value, path);
    // Only stored numbers count; a string such as "12" gives 0.
    return value && value->is_number() ? value->get<double>() : 0;
}

std::string JsonDocument::Stringify(const std::string& path) const {
    const Json* value = Resolve(root_->value, path);
    // Unlike GetText, a null value gives "null" here and only an absent value gives "".
    return value ? Utf8ToGbkReplacing(Serialize(*value)) : "";
}
