/*
 * Wraps late-bound IDispatch calls, turning code page 936 texts into wide strings and BSTRs on the
 * way in and back on the way out. ComVariant owns one VARIANT and converts it to text or a number
 * on request. ComObject holds one counted IDispatch reference, created from a ProgID or taken from
 * a variant. Call, Get and Put all go through Invoke, which looks the member's DISPID up by name
 * on each call and passes the arguments in reverse order.
 */
#include "com_dispatch.h"

#include <objbase.h>
#include <oleauto.h>


std::wstring WideFromGbk(const std::string& text) {
    if (text.empty()) return L"";
    // The explicit length means no terminator is converted and embedded zero bytes are kept. The
    // first call sizes the result and the second fills it.
    const int n = MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string GbkFromWide(const wchar_t* text, int length) {
    if (!text || length == 0) return "";
    // A negative length means a zero-terminated text, measured here.
    if (length < 0) length = static_cast<int>(wcslen(text));
    if (length == 0) return "";
    const int n = WideCharToMultiByte(936, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(936, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

BSTR NewBstrFromGbk(const std::string& text) {
    const std::wstring wide = WideFromGbk(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string GbkFromBstr(BSTR text) { return text ? GbkFromWide(text, static_cast<int>(SysStringLen(text))) : ""; }

ComVariant::ComVariant(const std::string& gbk_text) {
    VariantInit(&value_);
    value_.vt = VT_BSTR;
    value_.bstrVal = NewBstrFromGbk(gbk_text);
}

ComVariant::ComVariant(long number) {
    VariantInit(&value_);
    value_.vt = VT_I4;
    value_.lVal = number;
}

ComVariant::ComVariant(bool flag) {
    VariantInit(&value_);
    value_.vt = VT_BOOL;
    value_.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

ComVariant::ComVariant(const ComVariant& other) {
    VariantInit(&value_);
    // VariantCopy copies deeply: a BSTR is duplicated and an interface gets its own reference, so
    // each ComVariant clears only its own contents.
    VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
}

ComVariant& ComVariant::operator=(const ComVariant& other) {
    if (this != &other) {
        // The old contents are freed before the copy overwrites them.
        VariantClear(&value_);
        VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
    }
    return *this;
}

std::string ComVariant::Text() const {
    VARIANT converted;
    VariantInit(&converted);
    std::string out;
    // VariantChangeType turns a number such as VT_I4 42 into the text "42"; a value it cannot
    // convert leaves "".
    if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_BSTR))) out = GbkFromBstr(converted.bstrVal);
    VariantClear(&converted);
    return out;
}

double ComVariant::Number() const {
    VARIANT converted;
    VariantInit(&converted);
    double out = 0;
    // Conversions follow VariantChangeType: a VT_BOOL true becomes -1, which Bool() sees as
    // nonzero.
    if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_R8))) out = converted.dblVal;
    VariantClear(&converted);
    return out;
}

ComObject::ComObject(const ComObject& other) : object_(other.object_) {
    if (object_) object_->AddRef();
}

ComObject& ComObject::operator=(const ComObject& other) {
    if (this != &other) {
        // AddRef comes before Release, which keeps the object alive when both sides hold the same
        // one.
        if (other.object_) other.object_->AddRef();
        if (object_) object_->Release();
        object_ = other.object_;
    }
    return *this;
}

ComObject::~ComObject() {
    if (object_) object_->Release();
}

ComObject ComObject::Create(const char* prog_id) {
    CLSID clsid;
    const std::wstring wide = WideFromGbk(prog_id);
    // An unknown ProgID gives an empty object. CoCreateInstance asks an in-process or local server
    // for IDispatch, and the reference it returns is adopted without a further AddRef.
    if (FAILED(CLSIDFromProgID(wide.c_str(), &clsid))) return {};
    IDispatch* object = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&object)))) {
        return {};
    }
    return ComObject(object);
}

ComObject ComObject::FromVariant(const ComVariant& value) {
    const VARIANT* v = value.get();
    if (v->vt != VT_DISPATCH || !v->pdispVal) return {};
    // The variant keeps its own reference and releases it when cleared, so the new ComObject takes
    // another.
    v->pdispVal->AddRef();
    return ComObject(v->pdispVal);
}

bool ComObject::Call(const char* member, const std::vector<ComVariant>& args, ComVariant* result) const {
    return Invoke(member, DISPATCH_METHOD, args, result);
}

bool ComObject::Get(const char* member, ComVariant* result, const std::vector<ComVariant>& args) const {
    return Invoke(member, DISPATCH_PROPERTYGET, args, result);
}

bool ComObject::Put(const char* member, const ComVariant& value, const std::vector<ComVariant>& args) const {
    // The new value goes last here, so after the reversal in Invoke it becomes the first element,
    // where IDispatch expects a put's value.
    std::vector<ComVariant> all = args;
    all.push_back(value);
    return Invoke(member, DISPATCH_PROPERTYPUT, all, nullptr);
}

bool ComObject::Invoke(const char* member, WORD kind, const std::vector<ComVariant>& args, ComVariant* result) const {
    if (!object_) return false;
    std::wstring name = WideFromGbk(member);
    LPOLESTR names[] = {name.data()};
    DISPID id;
    // The name is looked up on every call; an unknown member fails here.
    if (FAILED(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
    // IDispatch takes its arguments last to first.
    std::vector<VARIANT> reversed;
    // These are shallow copies: `args` keeps ownership, and `reversed` is never cleared.
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it->get());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    DISPID put_id = DISPID_PROPERTYPUT;
    if (kind == DISPATCH_PROPERTYPUT) {
        // A property put must name its value argument DISPID_PROPERTYPUT.
        params.rgdispidNamedArgs = &put_id;
        params.cNamedArgs = 1;
    }
    ComVariant ignored;
    // The previous result is freed before Invoke writes the new one. When the caller passes no
    // result, `ignored` receives it and frees it on leaving.
    if (result) VariantClear(result->get());
    const HRESULT hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params,
                                       result ? result->get() : ignored.get(), nullptr, nullptr);
    return SUCCEEDED(hr);
}
