#include "media_reader.h"

#include <mfapi.h>
#include <mferror.h>
#include <propvarutil.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

template <class T>
void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

struct Offered {
    const GUID* subtype;
    PictureFormat format;
};
// The reader decodes to these; it offers no RGB (the picture output converts). I420 first:
// it is what H.264 decoders give, so no conversion runs before ours.
const Offered kPictureFormats[] = {
    {&MFVideoFormat_I420, PictureFormat::kI420},
    {&MFVideoFormat_IYUV, PictureFormat::kI420},
    {&MFVideoFormat_NV12, PictureFormat::kNV12},
    {&MFVideoFormat_YUY2, PictureFormat::kYUY2},
};

bool MajorType(IMFSourceReader* reader, DWORD stream, GUID* major) {
    IMFMediaType* type = nullptr;
    if (FAILED(reader->GetNativeMediaType(stream, 0, &type))) return false;
    const bool known = SUCCEEDED(type->GetGUID(MF_MT_MAJOR_TYPE, major));
    type->Release();
    return known;
}

int64_t Milliseconds(LONGLONG hundred_ns) { return hundred_ns / 10000; }

// The sample's bytes, in one piece.
bool CopySampleBytes(IMFSample* sample, std::vector<uint8_t>* into) {
    IMFMediaBuffer* buffer = nullptr;
    if (FAILED(sample->ConvertToContiguousBuffer(&buffer))) return false;
    BYTE* bytes = nullptr;
    DWORD length = 0;
    const bool locked = SUCCEEDED(buffer->Lock(&bytes, nullptr, &length));
    if (locked) {
        into->assign(bytes, bytes + length);
        buffer->Unlock();
    }
    buffer->Release();
    return locked;
}

}  // namespace

std::unique_ptr<MediaReader> MediaReader::Open(IMFByteStream* stream, std::string* why) {
    std::unique_ptr<MediaReader> media(new MediaReader);
    IMFAttributes* attributes = nullptr;
    MFCreateAttributes(&attributes, 1);
    // Decoders are inserted where the media needs them.
    if (attributes) attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, FALSE);
    const HRESULT hr = MFCreateSourceReaderFromByteStream(stream, attributes, &media->reader_);
    Release(attributes);
    if (FAILED(hr)) {
        *why = "not a media the platform can read (" + std::to_string(static_cast<unsigned long>(hr)) + ")";
        return nullptr;
    }
    if (!media->Prepare(why)) return nullptr;
    return media;
}

MediaReader::~MediaReader() { Release(reader_); }

bool MediaReader::Prepare(std::string* why) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(reader_->GetPresentationAttribute(MF_SOURCE_READER_MEDIASOURCE, MF_PD_DURATION, &value)) &&
        value.vt == VT_UI8)
        info_.duration_ms = Milliseconds(static_cast<LONGLONG>(value.uhVal.QuadPart));
    PropVariantClear(&value);

    reader_->SetStreamSelection(MF_SOURCE_READER_ALL_STREAMS, FALSE);
    bool video_found = false;
    for (DWORD stream = 0;; ++stream) {
        GUID major;
        BOOL selected;
        if (reader_->GetStreamSelection(stream, &selected) == MF_E_INVALIDSTREAMNUMBER) break;
        if (!MajorType(reader_, stream, &major)) continue;
        if (major == MFMediaType_Video && !video_found) {
            video_stream_ = stream;
            video_found = SetVideoOutput();
        } else if (major == MFMediaType_Audio && SetAudioOutput(stream)) {
            audio_streams_.push_back(stream);
        }
    }
    info_.has_video = video_found;
    info_.track_count = static_cast<int>(audio_streams_.size());
    if (!video_found && audio_streams_.empty()) {
        *why = "no picture or sound the platform can decode";
        return false;
    }
    if (video_found) reader_->SetStreamSelection(video_stream_, TRUE);
    if (!audio_streams_.empty()) {
        audio_track_ = 0;
        reader_->SetStreamSelection(audio_streams_[0], TRUE);
        ReadAudioFormat();
    }
    return true;
}

bool MediaReader::SetVideoOutput() {
    IMFMediaType* native = nullptr;
    if (FAILED(reader_->GetNativeMediaType(video_stream_, 0, &native))) return false;
    UINT32 aspect_x = 1, aspect_y = 1;
    MFGetAttributeRatio(native, MF_MT_PIXEL_ASPECT_RATIO, &aspect_x, &aspect_y);
    native->Release();
    for (const Offered& offered : kPictureFormats) {
        IMFMediaType* type = nullptr;
        if (FAILED(MFCreateMediaType(&type))) return false;
        type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        type->SetGUID(MF_MT_SUBTYPE, *offered.subtype);
        const HRESULT hr = reader_->SetCurrentMediaType(video_stream_, nullptr, type);
        type->Release();
        if (FAILED(hr)) continue;
        picture_format_ = offered.format;
        IMFMediaType* current = nullptr;
        if (FAILED(reader_->GetCurrentMediaType(video_stream_, &current))) return false;
        UINT32 width = 0, height = 0;
        MFGetAttributeSize(current, MF_MT_FRAME_SIZE, &width, &height);
        coded_width_ = static_cast<int>(width);
        coded_height_ = static_cast<int>(height);
        info_.width = coded_width_;
        info_.height = coded_height_;
        MFVideoArea area;
        if (SUCCEEDED(current->GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&area), sizeof area,
                                       nullptr)) &&
            area.Area.cx > 0 && area.Area.cy > 0) {
            info_.width = area.Area.cx;
            info_.height = area.Area.cy;
        }
        UINT32 stride = 0;
        stride_ = SUCCEEDED(current->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) && static_cast<INT32>(stride) > 0
                      ? static_cast<int>(stride)
                      : coded_width_ * (offered.format == PictureFormat::kYUY2 ? 2 : 1);
        current->Release();
        if (info_.width <= 0 || info_.height <= 0) return false;
        const int64_t shown_x = static_cast<int64_t>(info_.width) * (aspect_x ? aspect_x : 1);
        const int64_t shown_y = static_cast<int64_t>(info_.height) * (aspect_y ? aspect_y : 1);
        const int64_t common = std::gcd(shown_x, shown_y);
        info_.aspect_x = static_cast<int>(shown_x / common);
        info_.aspect_y = static_cast<int>(shown_y / common);
        return true;
    }
    return false;
}

bool MediaReader::SetAudioOutput(DWORD stream) {
    IMFMediaType* type = nullptr;
    if (FAILED(MFCreateMediaType(&type))) return false;
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    type->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
    type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
    const HRESULT hr = reader_->SetCurrentMediaType(stream, nullptr, type);
    type->Release();
    return SUCCEEDED(hr);
}

void MediaReader::ReadAudioFormat() {
    audio_format_ = {};
    IMFMediaType* current = nullptr;
    if (audio_track_ < 0 || FAILED(reader_->GetCurrentMediaType(audio_streams_[audio_track_], &current))) return;
    audio_format_.channels = static_cast<int>(MFGetAttributeUINT32(current, MF_MT_AUDIO_NUM_CHANNELS, 0));
    audio_format_.rate = static_cast<int>(MFGetAttributeUINT32(current, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0));
    current->Release();
}

bool MediaReader::SelectAudioTrack(int index) {
    if (index < 0 || index >= static_cast<int>(audio_streams_.size())) return false;
    if (index == audio_track_) return true;
    reader_->SetStreamSelection(audio_streams_[audio_track_], FALSE);
    reader_->SetStreamSelection(audio_streams_[index], TRUE);
    audio_track_ = index;
    ReadAudioFormat();
    return true;
}

bool MediaReader::Seek(int64_t ms) {
    PROPVARIANT position;
    InitPropVariantFromInt64(ms * 10000, &position);
    const HRESULT hr = reader_->SetCurrentPosition(GUID_NULL, position);
    ended_.clear();
    PropVariantClear(&position);
    return SUCCEEDED(hr);
}

MediaReader::Sample MediaReader::Next(VideoFrame* frame, AudioBlock* audio) {
    for (;;) {
        DWORD stream = 0, flags = 0;
        LONGLONG time = 0;
        IMFSample* sample = nullptr;
        const HRESULT hr = reader_->ReadSample(MF_SOURCE_READER_ANY_STREAM, 0, &stream, &flags, &time, &sample);
        if (FAILED(hr) || (flags & MF_SOURCE_READERF_ERROR)) {
            Release(sample);
            return kFailed;
        }
        if (flags & MF_SOURCE_READERF_ENDOFSTREAM) {
            Release(sample);
            // One stream ended: the media ends when every selected one has.
            if (std::find(ended_.begin(), ended_.end(), stream) == ended_.end()) ended_.push_back(stream);
            const size_t selected = (info_.has_video ? 1 : 0) + (audio_track_ >= 0 ? 1 : 0);
            if (ended_.size() >= selected) return kEnd;
            continue;
        }
        if (!sample) continue;  // a gap or a change of format
        if (info_.has_video && stream == video_stream_) {
            frame->time_ms = Milliseconds(time);
            const bool kept = CopyPicture(sample, frame);
            sample->Release();
            if (kept) return kVideo;
            continue;
        }
        if (audio_track_ < 0 || stream != audio_streams_[static_cast<size_t>(audio_track_)]) {
            sample->Release();  // a stream not chosen
            continue;
        }
        audio->time_ms = Milliseconds(time);
        const bool kept = CopySampleBytes(sample, &audio->pcm);
        sample->Release();
        if (kept) return kAudio;
    }
}

bool MediaReader::CopyPicture(IMFSample* sample, VideoFrame* frame) {
    if (!CopySampleBytes(sample, &frame->pixels)) return false;
    frame->format = picture_format_;
    frame->width = info_.width;
    frame->height = info_.height;
    frame->stride = stride_;
    // A buffer may hold more rows than the frame size says (a decoder's alignment).
    const int64_t length = static_cast<int64_t>(frame->pixels.size());
    const int64_t chroma = picture_format_ == PictureFormat::kYUY2 ? 1 : 3;
    const int64_t per_row = static_cast<int64_t>(stride_) * chroma;
    frame->rows = picture_format_ == PictureFormat::kYUY2
                      ? static_cast<int>(length / std::max<int64_t>(1, stride_))
                      : static_cast<int>(length * 2 / std::max<int64_t>(1, per_row));
    return frame->rows >= frame->height;
}
