/*
 * Script values are 64-bit handles whose top byte is a kind tag (undefined 1, boolean 2, stored 3)
 * and whose low 56 bits hold either a boolean flag or an index into a process-wide store.
 * Undefined and booleans are built without touching the store. Numbers, texts and functions are
 * each appended to the store under one mutex, and nothing in this file ever removes them.
 * ReadValue decodes a handle back into a ValueData, and the conversions follow JavaScript's rules.
 * ValueToText caches each stored value's text inside its store entry, so the pointer it returns
 * stays usable.
 */
#include "js_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <deque>
#include <limits>
#include <mutex>

namespace wke {

namespace {

// The top byte of a value names its kind, so no value is 0; the rest is the flag of a
// boolean or the place of the value in the store.
constexpr int kKindShift = 56;
// The low 56 bits, 2^56 - 1; a store index must fit here.
constexpr uint64_t kPlaceMask = (uint64_t{1} << kKindShift) - 1;
// A handle of 0 has tag 0, which matches none of these, so it reads as undefined.
constexpr uint64_t kUndefinedTag = 1, kBoolTag = 2, kStoredTag = 3;

struct Stored {
    ValueData data;
    std::wstring text_form;  // filled at the first conversion to text
    bool has_text_form = false;
};

// Guards every append to and read of the store. A deque keeps existing elements in place when it
// grows, so text pointers handed out earlier stay valid.
std::mutex store_mutex;
std::deque<Stored>& Store() {
    // Allocated and never deleted, so callers running during shutdown still find the store.
    static auto* store = new std::deque<Stored>;  // outlives every caller
    return *store;
}

// Worked example: Tagged(3, 5) gives 0x0300000000000005.
wkeJSValue Tagged(uint64_t tag, uint64_t payload) {
    return static_cast<wkeJSValue>((tag << kKindShift) | (payload & kPlaceMask));
}

// Each call appends a new entry, even for a value already stored, and returns its index, read
// while the lock is still held.
wkeJSValue Keep(ValueData data) {
    std::lock_guard<std::mutex> lock(store_mutex);
    Store().push_back(Stored{std::move(data), L"", false});
    return Tagged(kStoredTag, Store().size() - 1);
}

// NaN and the infinities are spelled as JavaScript spells them, and the zero test also turns -0
// into "0". to_chars writes the shortest text that reads back exactly (0.1 gives "0.1"), and its
// ASCII output widens one char at a time.
std::wstring NumberText(double number) {
    if (std::isnan(number)) return L"NaN";
    if (std::isinf(number)) return number > 0 ? L"Infinity" : L"-Infinity";
    if (number == 0) return L"0";
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::wstring(buffer, end);
}

std::wstring TextForm(const ValueData& data) {
    switch (data.kind) {
    case ValueKind::kUndefined: return L"undefined";
    case ValueKind::kBool: return data.flag ? L"true" : L"false";
    case ValueKind::kNumber: return NumberText(data.number);
    case ValueKind::kText: return data.text;
    case ValueKind::kFunction: return L"function () { [native code] }";
    }
    return L"undefined";
}

// Text becomes a number as JavaScript does it: empty or all-whitespace text gives 0, "  42 " gives
// 42, and "12px" gives NaN because wcstod stops before the end.
double TextNumber(const std::wstring& text) {
    size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return 0;
    const size_t last = text.find_last_not_of(L" \t\r\n");
    const std::wstring trimmed = text.substr(first, last - first + 1);
    if (trimmed == L"Infinity" || trimmed == L"+Infinity") return std::numeric_limits<double>::infinity();
    if (trimmed == L"-Infinity") return -std::numeric_limits<double>::infinity();
    wchar_t* end = nullptr;
    const double number = std::wcstod(trimmed.c_str(), &end);
    if (end != trimmed.c_str() + trimmed.size()) return std::numeric_limits<double>::quiet_NaN();
    return number;
}

}  // namespace

wkeJSValue UndefinedValue() { return Tagged(kUndefinedTag, 0); }
wkeJSValue BoolValue(bool flag) { return Tagged(kBoolTag, flag ? 1 : 0); }

wkeJSValue NumberValue(double number) {
    ValueData data;
    data.kind = ValueKind::kNumber;
    data.number = number;
    return Keep(std::move(data));
}

wkeJSValue TextValue(const std::wstring& text) {
    ValueData data;
    data.kind = ValueKind::kText;
    data.text = text;
    return Keep(std::move(data));
}

wkeJSValue FunctionValue(wkeNativeFunctionEntry* entry) {
    ValueData data;
    data.kind = ValueKind::kFunction;
    data.entry = entry;
    return Keep(std::move(data));
}

// An unknown tag, a boolean payload above 1 or an index past the store gives a default ValueData,
// which is undefined. Stored data is copied out while the lock is held.
ValueData ReadValue(wkeJSValue value) {
    const uint64_t bits = static_cast<uint64_t>(value);
    const uint64_t tag = bits >> kKindShift, place = bits & kPlaceMask;
    ValueData data;
    if (tag == kBoolTag && place <= 1) {
        data.kind = ValueKind::kBool;
        data.flag = place == 1;
    } else if (tag == kStoredTag) {
        std::lock_guard<std::mutex> lock(store_mutex);
        if (place < Store().size()) data = Store()[place].data;
    }
    return data;
}

const char* KindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::kUndefined: return "undefined";
    case ValueKind::kBool: return "boolean";
    case ValueKind::kNumber: return "number";
    case ValueKind::kText: return "string";
    case ValueKind::kFunction: return "function";
    }
    return "undefined";
}

// A stored value's text is computed once and kept in its entry. Undefined and booleans return
// string literals.
const wchar_t* ValueToText(wkeJSValue value) {
    const uint64_t bits = static_cast<uint64_t>(value);
    const uint64_t tag = bits >> kKindShift, place = bits & kPlaceMask;
    if (tag == kStoredTag) {
        std::lock_guard<std::mutex> lock(store_mutex);
        if (place < Store().size()) {
            Stored& stored = Store()[place];
            if (!stored.has_text_form) {
                stored.text_form = TextForm(stored.data);
                stored.has_text_form = true;
            }
            return stored.text_form.c_str();
        }
    }
    if (tag == kBoolTag && place <= 1) return place ? L"true" : L"false";
    return L"undefined";
}

bool ValueToBool(wkeJSValue value) {
    const ValueData data = ReadValue(value);
    switch (data.kind) {
    case ValueKind::kUndefined: return false;
    case ValueKind::kBool: return data.flag;
    // 0, -0 and NaN are false; every other number is true.
    case ValueKind::kNumber: return data.number != 0 && !std::isnan(data.number);
    case ValueKind::kText: return !data.text.empty();
    case ValueKind::kFunction: return true;
    }
    return false;
}

// Undefined and functions give NaN; texts go through TextNumber.
double ValueToDouble(wkeJSValue value) {
    const ValueData data = ReadValue(value);
    switch (data.kind) {
    case ValueKind::kBool: return data.flag ? 1 : 0;
    case ValueKind::kNumber: return data.number;
    case ValueKind::kText: return TextNumber(data.text);
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

int ValueToInt(wkeJSValue value) {
    // As JavaScript's ToInt32: truncated, then taken modulo 2^32.
    const double number = ValueToDouble(value);
    if (!std::isfinite(number)) return 0;
    // Worked example: 4294967297.5 truncates to 4294967297 and wraps to 1. For -1.5: truncated to
    // -1, fmod keeps -1, adding 2^32 gives 0xFFFFFFFF, and the result is -1.
    const double wrapped = std::fmod(std::trunc(number), 4294967296.0);
    const auto bits = static_cast<uint32_t>(static_cast<int64_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
    return static_cast<int>(bits);
}

}  // namespace wke
