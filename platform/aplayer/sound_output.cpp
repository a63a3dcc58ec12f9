/*
 * Plays 16-bit PCM blocks through waveOut and reports how much is queued and which media time has
 * been heard. Write copies and scales each block into a Buffer, queues it on the device, and
 * records a Mark of its starting byte, media time and tempo. Recycle moves the buffers the device
 * has flagged done to the spare list. QueuedMs and HeardMs compare the device's byte position with
 * written_, so Reset zeroes written_ and the marks together with the position. Recycle and
 * PlayedBytes take no lock and are called with mutex_ held.
 */
#include "sound_output.h"

#include <algorithm>

SoundOutput::~SoundOutput() { Close(); }

bool SoundOutput::Open(const AudioFormat& format) {
    // Called before the lock is taken: Close locks mutex_ itself, and the mutex is not recursive.
    Close();
    std::lock_guard<std::mutex> hold(mutex_);
    if (format.channels <= 0 || format.rate <= 0) return false;
    WAVEFORMATEX wave = {};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.rate);
    wave.wBitsPerSample = 16;
    wave.nBlockAlign = static_cast<WORD>(format.channels * 2);
    // Stereo at 48000 Hz gives a block align of 4 and 192000 bytes per second.
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    HWAVEOUT device = nullptr;
    // With no callback, a finished buffer is found only by polling WHDR_DONE in Recycle.
    if (waveOutOpen(&device, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    device_ = device;
    format_ = format;
    bytes_per_second_ = static_cast<int>(wave.nAvgBytesPerSec);
    written_ = 0;
    paused_ = false;
    return true;
}

void SoundOutput::Close() {
    // Reset marks every queued buffer done and recycles it, so the spare list then holds them for
    // deletion.
    Reset();
    std::lock_guard<std::mutex> hold(mutex_);
    for (Buffer* buffer : spare_) delete buffer;
    spare_.clear();
    if (!device_) return;
    waveOutClose(device_);
    device_ = nullptr;
}

void SoundOutput::Recycle() {
    // The device plays buffers in the order they were written, so the first one not done stops the
    // scan.
    while (!queued_.empty() && (queued_.front()->header.dwFlags & WHDR_DONE)) {
        Buffer* done = queued_.front();
        queued_.pop_front();
        waveOutUnprepareHeader(device_, &done->header, sizeof done->header);
        spare_.push_back(done);
    }
}

void SoundOutput::Write(const AudioBlock& block, int volume) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!device_ || block.pcm.size() < 2) return;
    Recycle();
    Buffer* buffer = spare_.empty() ? new Buffer : spare_.back();
    if (!spare_.empty()) spare_.pop_back();
    // Cleared so that no flag from the buffer's last play carries into the prepare.
    buffer->header = WAVEHDR{};
    // An odd trailing byte is dropped so the buffer holds whole samples: 4097 bytes become 4096.
    buffer->bytes.assign(block.pcm.begin(), block.pcm.end() - block.pcm.size() % 2);
    const int level = std::clamp(volume, 0, 100);
    auto* samples = reinterpret_cast<int16_t*>(buffer->bytes.data());
    // A sample of 20000 at volume 50 becomes 10000; the product is computed in int, so it cannot
    // overflow.
    for (size_t i = 0; i < buffer->bytes.size() / 2; ++i) samples[i] = static_cast<int16_t>(samples[i] * level / 100);
    buffer->header.lpData = buffer->bytes.data();
    buffer->header.dwBufferLength = static_cast<DWORD>(buffer->bytes.size());
    // On failure the buffer is returned as spare and no mark is added, so written_ counts only
    // bytes the device accepted.
    if (waveOutPrepareHeader(device_, &buffer->header, sizeof buffer->header) != MMSYSERR_NOERROR ||
        waveOutWrite(device_, &buffer->header, sizeof buffer->header) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(device_, &buffer->header, sizeof buffer->header);
        spare_.push_back(buffer);
        return;
    }
    queued_.push_back(buffer);
    // The mark's byte is written_ before this block is added: where the block starts.
    marks_.push_back({written_, block.time_ms, block.speed_percent});
    written_ += buffer->bytes.size();
}

uint64_t SoundOutput::PlayedBytes() {
    MMTIME place = {};
    place.wType = TIME_BYTES;
    if (waveOutGetPosition(device_, &place, sizeof place) != MMSYSERR_NOERROR || place.wType != TIME_BYTES) return 0;
    // Clamped so that written_ minus this value never wraps below zero.
    return std::min<uint64_t>(place.u.cb, written_);
}

int64_t SoundOutput::QueuedMs() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!device_ || bytes_per_second_ == 0) return 0;
    Recycle();
    // 96000 bytes not yet played at 192000 bytes per second give 500 ms.
    return static_cast<int64_t>((written_ - PlayedBytes()) * 1000 / bytes_per_second_);
}

int64_t SoundOutput::HeardMs() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!device_ || marks_.empty() || bytes_per_second_ == 0) return -1;
    const uint64_t played = PlayedBytes();
    while (marks_.size() > 1 && marks_[1].byte <= played) marks_.pop_front();
    const Mark& mark = marks_.front();
    if (played < mark.byte) return -1;
    // Mark at byte 0, time 10000 ms, speed 150, with 192000 bytes played at 192000 per second:
    // 1000 ms of output times 150/100 gives 11500.
    return mark.time_ms +
           static_cast<int64_t>((played - mark.byte) * 1000 / bytes_per_second_) * mark.speed_percent / 100;
}

void SoundOutput::Pause() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (device_ && !paused_) waveOutPause(device_);
    paused_ = true;
}

void SoundOutput::Resume() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (device_ && paused_) waveOutRestart(device_);
    paused_ = false;
}

void SoundOutput::Reset() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!device_) return;
    waveOutReset(device_);  // every buffer comes back done; the place starts at 0 again
    Recycle();
    marks_.clear();
    written_ = 0;
    // Paused again when paused_ is set, so blocks written after a reset made while paused wait for
    // Resume.
    if (paused_) waveOutPause(device_);
}
