// The script values ewe.dll hands out: 64-bit numbers that name undefined, a boolean, a
// number, a text or a native function. Values live as long as the library: the program
// may keep a function value bound as a global across documents.
#pragma once
#include <string>

#include "wke.h"

namespace wke {

enum class ValueKind { kUndefined, kBool, kNumber, kText, kFunction };

struct ValueData {
    ValueKind kind = ValueKind::kUndefined;
    bool flag = false;
    double number = 0;
    std::wstring text;
    wkeNativeFunctionEntry* entry = nullptr;
};

wkeJSValue UndefinedValue();
wkeJSValue BoolValue(bool flag);
wkeJSValue NumberValue(double number);
wkeJSValue TextValue(const std::wstring& text);
wkeJSValue FunctionValue(wkeNativeFunctionEntry* entry);

// What a value holds; an unknown value reads as undefined.
ValueData ReadValue(wkeJSValue value);
const char* KindName(ValueKind kind);

// The conversions of JavaScript. The text stays valid as long as the library.
const wchar_t* ValueToText(wkeJSValue value);
bool ValueToBool(wkeJSValue value);
double ValueToDouble(wkeJSValue value);
int ValueToInt(wkeJSValue value);

}  // namespace wke
