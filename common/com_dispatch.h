// Late-bound calls on COM objects created by their ProgID ("scripting.FileSystemObject",
// "WinHttp.WinHttpRequest.5.1", "VBScript.RegExp"). Texts cross as GBK and are converted
// to and from BSTR here.
#pragma once
#include <oaidl.h>

#include <string>
#include <vector>

// A VARIANT that frees itself.
class ComVariant {
public:
    ComVariant() { VariantInit(&value_); }
    explicit ComVariant(const std::string& gbk_text);
    explicit ComVariant(long number);
    explicit ComVariant(bool flag);
    ComVariant(const ComVariant& other);
    ComVariant& operator=(const ComVariant& other);
    ~ComVariant() { VariantClear(&value_); }

    VARIANT* get() { return &value_; }
    const VARIANT* get() const { return &value_; }
    std::string Text() const;     // "" when not convertible
    double Number() const;        // 0 when not convertible
    long Long() const { return static_cast<long>(Number()); }
    bool Bool() const { return Number() != 0; }

private:
    VARIANT value_;
};

// An IDispatch reference; empty when creation or a call failed.
class ComObject {
public:
    ComObject() = default;
    explicit ComObject(IDispatch* adopted) : object_(adopted) {}
    ComObject(const ComObject& other);
    ComObject& operator=(const ComObject& other);
    ~ComObject();

    static ComObject Create(const char* prog_id);
    static ComObject FromVariant(const ComVariant& value);

    explicit operator bool() const { return object_ != nullptr; }
    IDispatch* get() const { return object_; }

    // Arguments in natural order; false when the member is missing or the call failed.
    bool Call(const char* member, const std::vector<ComVariant>& args, ComVariant* result = nullptr) const;
    bool Get(const char* member, ComVariant* result, const std::vector<ComVariant>& args = {}) const;
    bool Put(const char* member, const ComVariant& value, const std::vector<ComVariant>& args = {}) const;

private:
    bool Invoke(const char* member, WORD kind, const std::vector<ComVariant>& args, ComVariant* result) const;
    IDispatch* object_ = nullptr;
};

// GBK text to a new BSTR and back (code page 936).
BSTR NewBstrFromGbk(const std::string& text);
std::string GbkFromBstr(BSTR text);
std::wstring WideFromGbk(const std::string& text);
std::string GbkFromWide(const wchar_t* text, int length = -1);
