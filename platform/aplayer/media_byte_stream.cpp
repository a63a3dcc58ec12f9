/*
 * Presents a ByteSource to Media Foundation as a readable, seekable IMFByteStream that also
 * answers IMFAttributes through a store holding the origin name and content type. Synchronous Read
 * and asynchronous BeginRead both end in the private ReadAt, which keeps asking the source until
 * the request is full or the source reports its end. BeginRead wraps the caller's buffer in a
 * ReadRequest, queues a work item with the stream itself as callback, and Invoke does the read on
 * a work queue thread and completes the caller's result. The current position is shared under a
 * mutex: each read starts where it was when the read was asked for and moves it past what was
 * read. ContentTypeForName derives a content type from a name's extension.
 */
#include "media_byte_stream.h"

#include <mfapi.h>
#include <mferror.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "gbk_text.h"

namespace {

// One asynchronous read: done on a work queue thread, answered through the caller's result.
class ReadRequest : public IUnknown {
public:
    // Holds the caller's buffer, size and start for one BeginRead; the buffer must stay valid
    // until EndRead. read_ is written by Invoke and read by EndRead.
    ReadRequest(BYTE* into, ULONG size, QWORD offset) : into_(into), size_(size), offset_(offset) {}
    virtual ~ReadRequest() = default;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    // Starts at one reference, the creator's; the last Release deletes it.
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (!left) delete this;
        return left;
    }

    BYTE* const into_;
    const ULONG size_;
    const QWORD offset_;
    ULONG read_ = 0;

private:
    std::atomic<ULONG> references_{1};
};

class MediaByteStream : public IMFByteStream, public IMFAttributes, public IMFAsyncCallback {
public:
    // Takes over the one reference to attributes that the caller made; the destructor releases it.
    MediaByteStream(std::shared_ptr<ByteSource> source, IMFAttributes* attributes)
        : source_(std::move(source)), attributes_(attributes) {}
    virtual ~MediaByteStream() { attributes_->Release(); }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // IUnknown is answered with the IMFByteStream base, so every query for it gives the same
        // pointer.
        if (iid == IID_IUnknown || iid == IID_IMFByteStream) *out = static_cast<IMFByteStream*>(this);
        else if (iid == IID_IMFAttributes) *out = static_cast<IMFAttributes*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (!left) delete this;
        return left;
    }

    // IMFByteStream
    STDMETHODIMP GetCapabilities(DWORD* capabilities) override {
        *capabilities = MFBYTESTREAM_IS_READABLE | MFBYTESTREAM_IS_SEEKABLE;
        return S_OK;
    }
    // Length may wait, as HttpSource's does, until it is known; an unknown length is reported as
    // the all-ones QWORD.
    STDMETHODIMP GetLength(QWORD* length) override {
        const int64_t known = source_->Length();
        *length = known < 0 ? static_cast<QWORD>(-1) : static_cast<QWORD>(known);
        return S_OK;
    }
    STDMETHODIMP SetLength(QWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurrentPosition(QWORD* position) override {
        std::lock_guard<std::mutex> hold(mutex_);
        *position = position_;
        return S_OK;
    }
    STDMETHODIMP SetCurrentPosition(QWORD position) override {
        std::lock_guard<std::mutex> hold(mutex_);
        position_ = position;
        return S_OK;
    }
    // Length is asked before taking the mutex, so a Length that waits does not keep position calls
    // waiting. While the length is unknown the stream is never at its end.
    STDMETHODIMP IsEndOfStream(BOOL* end) override {
        const int64_t length = source_->Length();
        std::lock_guard<std::mutex> hold(mutex_);
        *end = length >= 0 && position_ >= static_cast<QWORD>(length);
        return S_OK;
    }
    // The position is copied and the lock released before the read, which may block for long. A
    // failed read leaves the position as it was.
    STDMETHODIMP Read(BYTE* into, ULONG size, ULONG* read) override {
        QWORD from;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            from = position_;
        }
        const HRESULT result = ReadAt(into, size, from, read);
        if (SUCCEEDED(result)) {
            std::lock_guard<std::mutex> hold(mutex_);
            position_ = from + *read;
        }
        return result;
    }
    // The read's start is fixed now; the position moves only when the work item has read.
    STDMETHODIMP BeginRead(BYTE* into, ULONG size, IMFAsyncCallback* callback, IUnknown* state) override {
        QWORD from;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            from = position_;
        }
        auto* request = new ReadRequest(into, size, from);
        IMFAsyncResult* result = nullptr;
        HRESULT hr = MFCreateAsyncResult(request, callback, state, &result);
        // The async result holds its own reference to the request, so this one can go and the
        // result alone keeps it alive.
        request->Release();
        if (FAILED(hr)) return hr;
        // The stream itself is the work item's callback and the caller's result its state, so
        // Invoke gets the result back.
        hr = MFPutWorkItem(MFASYNC_CALLBACK_QUEUE_STANDARD, this, result);
        result->Release();
        return hr;
    }
    // GetObject adds a reference, released once the count is taken; the status is the one Invoke
    // set.
    STDMETHODIMP EndRead(IMFAsyncResult* result, ULONG* read) override {
        *read = 0;
        IUnknown* object = nullptr;
        if (FAILED(result->GetObject(&object))) return E_INVALIDARG;
        *read = static_cast<ReadRequest*>(object)->read_;
        object->Release();
        return result->GetStatus();
    }
    STDMETHODIMP Write(const BYTE*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP BeginWrite(const BYTE*, ULONG, IMFAsyncCallback*, IUnknown*) override { return E_NOTIMPL; }
    STDMETHODIMP EndWrite(IMFAsyncResult*, ULONG*) override { return E_NOTIMPL; }
    // Any origin other than msoCurrent counts from 0. From position 100, msoCurrent with -40 gives
    // 60, while -150 is refused and leaves the position as it was. No upper bound is checked.
    STDMETHODIMP Seek(MFBYTESTREAM_SEEK_ORIGIN origin, LONGLONG offset, DWORD, QWORD* position) override {
        std::lock_guard<std::mutex> hold(mutex_);
        const LONGLONG base = origin == msoCurrent ? static_cast<LONGLONG>(position_) : 0;
        if (base + offset < 0) return E_INVALIDARG;
        position_ = static_cast<QWORD>(base + offset);
        if (position) *position = position_;
        return S_OK;
    }
    STDMETHODIMP Flush() override { return S_OK; }
    STDMETHODIMP Close() override { return S_OK; }

    // IMFAsyncCallback: the work item of BeginRead.
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    // GetState and GetObject each add a reference, both released at the end. A failed read goes
    // back through the caller's result status, so the work item itself always succeeds.
    STDMETHODIMP Invoke(IMFAsyncResult* work) override {
        IUnknown* state = nullptr;
        work->GetState(&state);
        auto* result = static_cast<IMFAsyncResult*>(state);
        IUnknown* object = nullptr;
        result->GetObject(&object);
        auto* request = static_cast<ReadRequest*>(object);
        HRESULT hr = ReadAt(request->into_, request->size_, request->offset_, &request->read_);
        if (SUCCEEDED(hr)) {
            std::lock_guard<std::mutex> hold(mutex_);
            position_ = request->offset_ + request->read_;
        }
        result->SetStatus(hr);
        MFInvokeCallback(result);
        object->Release();
        state->Release();
        return S_OK;
    }

    // IMFAttributes: every call goes to the store made at creation.
#define VELMORA_FORWARD(name, params, args) \
    STDMETHODIMP name params override { return attributes_->name args; }
    VELMORA_FORWARD(GetItem, (REFGUID key, PROPVARIANT* value), (key, value))
    VELMORA_FORWARD(GetItemType, (REFGUID key, MF_ATTRIBUTE_TYPE* type), (key, type))
    VELMORA_FORWARD(CompareItem, (REFGUID key, REFPROPVARIANT value, BOOL* result), (key, value, result))
    VELMORA_FORWARD(Compare, (IMFAttributes * other, MF_ATTRIBUTES_MATCH_TYPE type, BOOL* result),
                    (other, type, result))
    VELMORA_FORWARD(GetUINT32, (REFGUID key, UINT32* value), (key, value))
    VELMORA_FORWARD(GetUINT64, (REFGUID key, UINT64* value), (key, value))
    VELMORA_FORWARD(GetDouble, (REFGUID key, double* value), (key, value))
    VELMORA_FORWARD(GetGUID, (REFGUID key, GUID* value), (key, value))
    VELMORA_FORWARD(GetStringLength, (REFGUID key, UINT32* length), (key, length))
    VELMORA_FORWARD(GetString, (REFGUID key, LPWSTR value, UINT32 size, UINT32* length), (key, value, size, length))
    VELMORA_FORWARD(GetAllocatedString, (REFGUID key, LPWSTR* value, UINT32* length), (key, value, length))
    VELMORA_FORWARD(GetBlobSize, (REFGUID key, UINT32* size), (key, size))
    VELMORA_FORWARD(GetBlob, (REFGUID key, UINT8* buffer, UINT32 size, UINT32* blob_size),
                    (key, buffer, size, blob_size))
    VELMORA_FORWARD(GetAllocatedBlob, (REFGUID key, UINT8** buffer, UINT32* size), (key, buffer, size))
    VELMORA_FORWARD(GetUnknown, (REFGUID key, REFIID iid, LPVOID* object), (key, iid, object))
    VELMORA_FORWARD(SetItem, (REFGUID key, REFPROPVARIANT value), (key, value))
    VELMORA_FORWARD(DeleteItem, (REFGUID key), (key))
    VELMORA_FORWARD(DeleteAllItems, (), ())
    VELMORA_FORWARD(SetUINT32, (REFGUID key, UINT32 value), (key, value))
    VELMORA_FORWARD(SetUINT64, (REFGUID key, UINT64 value), (key, value))
    VELMORA_FORWARD(SetDouble, (REFGUID key, double value), (key, value))
    VELMORA_FORWARD(SetGUID, (REFGUID key, REFGUID value), (key, value))
    VELMORA_FORWARD(SetString, (REFGUID key, LPCWSTR value), (key, value))
    VELMORA_FORWARD(SetBlob, (REFGUID key, const UINT8* buffer, UINT32 size), (key, buffer, size))
    VELMORA_FORWARD(SetUnknown, (REFGUID key, IUnknown* object), (key, object))
    VELMORA_FORWARD(LockStore, (), ())
    VELMORA_FORWARD(UnlockStore, (), ())
    VELMORA_FORWARD(GetCount, (UINT32 * count), (count))
    VELMORA_FORWARD(GetItemByIndex, (UINT32 index, GUID* key, PROPVARIANT* value), (index, key, value))
    VELMORA_FORWARD(CopyAllItems, (IMFAttributes * into), (into))
#undef VELMORA_FORWARD

private:
    // Whole reads only, short only at the media's end: the demuxer takes a short read for
    // the end of its data.
    HRESULT ReadAt(BYTE* into, ULONG size, QWORD from, ULONG* read) {
        *read = 0;
        // Asks again from where the last piece ended: a 4096-byte read the source answers with
        // 1000 and then 3096 bytes returns 4096. A 0 ends early with S_OK, a short read at the
        // media's end; a negative answer fails the whole read, though *read keeps the bytes
        // already copied.
        while (*read < size) {
            const int64_t got = source_->ReadAt(static_cast<int64_t>(from + *read), into + *read, size - *read);
            if (got < 0) return E_FAIL;
            if (got == 0) break;
            *read += static_cast<ULONG>(got);
        }
        return S_OK;
    }

    // Starts at one, the reference CreateMediaByteStream hands to its caller.
    std::atomic<ULONG> references_{1};
    std::shared_ptr<ByteSource> source_;
    IMFAttributes* const attributes_;
    std::mutex mutex_;
    QWORD position_ = 0;
};

}  // namespace

// Returns the stream with one reference for the caller, or null when the attribute store cannot be
// made. Empty origin or content type set no attribute.
IMFByteStream* CreateMediaByteStream(std::shared_ptr<ByteSource> source, const std::wstring& origin,
                                     const std::wstring& content_type) {
    IMFAttributes* attributes = nullptr;
    if (FAILED(MFCreateAttributes(&attributes, 2))) return nullptr;
    if (!origin.empty()) attributes->SetString(MF_BYTESTREAM_ORIGIN_NAME, origin.c_str());
    if (!content_type.empty()) attributes->SetString(MF_BYTESTREAM_CONTENT_TYPE, content_type.c_str());
    return new MediaByteStream(std::move(source), attributes);
}

std::wstring ContentTypeForName(const std::string& name) {
    static const struct {
        const char* extension;
        const wchar_t* type;
    } kTypes[] = {
        {".mp4", L"video/mp4"},       {".m4v", L"video/mp4"},       {".mov", L"video/quicktime"},
        {".m4a", L"audio/mp4"},       {".3gp", L"video/3gpp"},      {".wmv", L"video/x-ms-wmv"},
        {".asf", L"video/x-ms-asf"},  {".avi", L"video/avi"},       {".mp3", L"audio/mpeg"},
        {".wav", L"audio/wav"},       {".mkv", L"video/x-matroska"}, {".ts", L"video/mp2t"},
    };
    // Query and fragment are cut off first, so "clip.mp4?t=1" looks at "clip.mp4".
    std::string path = name.substr(0, name.find_first_of("?#"));
    const size_t dot = path.rfind('.');
    // A dot followed by a slash or backslash lies in a folder name, not the file's: "/a.b/c" has
    // no extension and gives an empty type.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos || path.find('\\', dot) != std::string::npos)
        return L"";
    // The extension keeps its dot and goes through AsciiLower before it is compared with the
    // table; one not in the table gives an empty type.
    const std::string extension = AsciiLower(path.substr(dot));
    for (const auto& entry : kTypes)
        if (extension == entry.extension) return entry.type;
    return L"";
}
