#include "download_job.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "fail_codes.h"
#include "http_transfer.h"
#include "kept_part.h"
#include "partial_file.h"
#include "record_layout.h"
#include "utf8_wide.h"
#include "write_behind.h"

namespace {

std::wstring WideField(const unsigned char* record, FieldPlace place) {
    const std::u16string text = LoadText16(record + place.offset, place.size);
    return std::wstring(text.begin(), text.end());
}

bool Flag(const unsigned char* record, FieldPlace place) { return LoadLittleEndian(record + place.offset, 4) != 0; }

bool IsHttpAddress(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return (scheme == "http" || scheme == "https") && url.compare(scheme.size(), 3, "://") == 0;
}

}  // namespace

JobRequest ReadJobRequest(const unsigned char* param) {
    JobRequest request;
    request.url = Utf8Of(WideField(param, PlaceOf(kTaskParamFields, "szTaskUrl")));
    request.cookie = Utf8Of(WideField(param, PlaceOf(kTaskParamFields, "szCookies")));
    request.asked_name = WideField(param, PlaceOf(kTaskParamFields, "szFilename"));
    request.file_name = request.asked_name;
    request.folder = WideField(param, PlaceOf(kTaskParamFields, "szSavePath"));
    request.resume = Flag(param, PlaceOf(kTaskParamFields, "IsResume"));
    request.auto_rename = !Flag(param, PlaceOf(kTaskParamFields, "DisableAutoRename"));
    return request;
}

// The callbacks of one transfer: where its bytes go and whether it goes on.
class DownloadJob::Worker : public TransferSink {
public:
    Worker(DownloadJob& job, PartialFile& file, const KeptPart& kept)
        : job_(job), file_(file), kept_(kept), writes_(file, [&job](size_t size) {
              // The status shows only bytes that are in the file.
              std::lock_guard<std::mutex> hold(job.mutex_);
              job.downloaded_ += static_cast<int64_t>(size);
          }) {}

    bool OnBody(const ResponseHead& head, const char* data, size_t size) override {
        if (!started_ && !BeginBody(head)) return false;
        // Kept bytes the answer brings again are compared, never written, and are no progress.
        if (!kept_.Confirmed() && !kept_.Compare(data, size)) {
            other_file_ = true;  // the server's file is not the kept one any more
            return false;
        }
        received_ += static_cast<int64_t>(size);
        return writes_.Add(data, size) || Fail(kFailWriteFile);
    }

    // Writes what is still on its way to the file; false when some write failed.
    bool FinishWrites() { return writes_.Finish() || Fail(kFailWriteFile); }

    bool OnTick() override {
        // The speed is that of receiving, measured over windows of about a second.
        const uint64_t now = GetTickCount64();
        const int64_t elapsed = static_cast<int64_t>(now - window_start_ms_);
        if (elapsed >= 1000) {
            const auto speed =
                static_cast<int32_t>(std::min<int64_t>((received_ - window_received_) * 1000 / elapsed, INT32_MAX));
            window_start_ms_ = now;
            window_received_ = received_;
            std::lock_guard<std::mutex> hold(job_.mutex_);
            job_.speed_ = speed;
        }
        return !job_.stop_requested_;
    }

    // The head of the final answer is complete: continue the partial file when the
    // answer is its rest, else begin the file anew.
    bool BeginBody(const ResponseHead& head) {
        started_ = true;
        int64_t total = head.content_length;
        if (kept_.size() > 0 && head.status == 206) {
            if (!kept_.Begins(head)) {
                other_file_ = true;  // a part of something else: ask again for the whole
                return false;
            }
            if (!file_.SeekToEnd()) return Fail(kFailWriteFile);
            total = head.range_total;
        } else {
            kept_ = KeptPart();
            if (!file_.Truncate()) return Fail(kFailWriteFile);
            if (!file_.WriteRecord(ResumeRecordOf(job_.request_.url, head))) return Fail(kFailCreateFile);
        }
        std::lock_guard<std::mutex> hold(job_.mutex_);
        job_.downloaded_ = kept_.size();
        job_.total_ = total;
        return true;
    }

    // The answer is no rest of the kept file: a part of another file, or one that ended
    // before it brought all of the kept bytes it was to bring again.
    bool OtherFile(const TransferResult& result) const {
        return other_file_ || (result.curl_code == 0 && started_ && !kept_.Confirmed());
    }
    bool started() const { return started_; }
    int failure() const { return failure_; }

private:
    bool Fail(int code) {
        failure_ = code;
        return false;
    }

    DownloadJob& job_;
    PartialFile& file_;
    KeptPart kept_;  // what this answer continues; nothing once it begins the file anew
    bool started_ = false;
    bool other_file_ = false;
    int failure_ = -1;  // an own failure that stopped the transfer
    int64_t received_ = 0;
    uint64_t window_start_ms_ = GetTickCount64();
    int64_t window_received_ = 0;
    WriteBehind writes_;
};

void DownloadJob::Start() {
    if (worker_.joinable() && running_ && !stop_requested_) return;
    Join();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (state_ == kStateCompleted) return;
        speed_ = 0;
        if (!IsHttpAddress(request_.url)) {
            state_ = kStateError;
            fail_code_ = kFailInvalidAddress;
            return;
        }
        // Downloading from now on, so that no poll in between sees the task paused.
        state_ = kStateDownloading;
        fail_code_ = 0;
    }
    stop_requested_ = false;
    running_ = true;
    worker_ = std::thread(&DownloadJob::Run, this);
}

DownloadJob::~DownloadJob() {
    Stop();
    Join();
    // The task that finished goes: its file needs no record any more.
    if (state_ == kStateCompleted && IsNameInsideFolder(request_.folder, request_.file_name)) {
        PartialFile(request_.folder, request_.file_name).ForgetFinished();
    }
}

void DownloadJob::Stop() { stop_requested_ = true; }

void DownloadJob::Join() {
    if (worker_.joinable()) worker_.join();
}

void DownloadJob::Run() {
    const Outcome outcome = Download();
    std::lock_guard<std::mutex> hold(mutex_);
    state_ = outcome.state;
    fail_code_ = outcome.fail_code;
    speed_ = 0;
    running_ = false;
}

DownloadJob::Outcome DownloadJob::Download() {
    if (!IsNameInsideFolder(request_.folder, request_.file_name)) return {kStateError, kFailCreateFile};
    PartialFile file(request_.folder, request_.file_name);
    if (request_.resume) {
        // Finished before the program was ended, by a kill before it saw the end.
        if (const std::optional<FinishedFile> done = file.FinishedBefore(request_.url, request_.auto_rename)) {
            if (done->name.empty()) return {kStateError, kFailRename};
            std::lock_guard<std::mutex> hold(mutex_);
            total_ = downloaded_ = done->size;
            shown_name_ = done->name;
            return {kStateCompleted, 0};
        }
    }
    if (!file.Open()) return {kStateError, kFailCreateFile};
    const Outcome outcome = Transfer(file);
    // Only a file with nothing of the download in it goes: bytes an earlier start left
    // stay with their record, whether or not this start could continue them.
    if (outcome.state == kStateError && file.HoldsNothing()) {
        file.Close();
        file.Remove();
    }
    return outcome;
}

DownloadJob::Outcome DownloadJob::Transfer(PartialFile& file) {
    std::optional<ResumeRecord> record;
    if (request_.resume && file.Size() > 0) record = file.ReadRecord();
    const int64_t kept_size = record && record->url == request_.url && MayAskForRest(*record) ? file.Size() : 0;
    // Every byte was in the file when the program was ended before the end was marked:
    // there is no rest to ask for, and a server refuses a range after the file's end.
    const bool whole = kept_size > 0 && kept_size == record->total;
    {
        // A start that fails before any answer still shows how far the download got.
        std::lock_guard<std::mutex> hold(mutex_);
        downloaded_ = kept_size;
        if (kept_size > 0) total_ = record->total;
    }
    KeptPart kept;
    if (kept_size > 0 && !whole) {
        std::string end;
        if (!file.ReadEnd(OverlapOf(*record, kept_size), end)) return {kStateError, kFailWriteFile};
        kept = KeptPart(*record, kept_size, std::move(end));
    }

    // At most two requests: the rest of a kept partial file, and when the server will
    // not give that rest, the whole file.
    for (int attempt = 0; !whole; ++attempt) {
        Worker worker(*this, file, kept);
        const TransferResult result =
            RunTransfer({request_.url, request_.cookie, kept.RangeStart(), IfRangeValidator(kept.record())}, worker);
        // Every byte received is in the file before the task may report its end.
        worker.FinishWrites();
        if (stop_requested_ && result.curl_code != 0) return {kStatePaused, 0};
        if (kept.size() > 0 && attempt == 0 && (worker.OtherFile(result) || RefusesRange(result))) {
            kept = KeptPart();
            continue;
        }
        if (worker.failure() >= 0) return {kStateError, worker.failure()};
        if (result.curl_code != 0) return {kStateError, FailCodeOf(result)};
        if (!worker.started() && !worker.BeginBody(result.head)) return {kStateError, worker.failure()};
        break;
    }
    ResumeRecord finished;
    finished.url = request_.url;
    {
        // A body shorter or longer than the server announced is no finished file.
        std::lock_guard<std::mutex> hold(mutex_);
        if (total_ >= 0 && downloaded_ != total_) return {kStateError, kFailNoSource};
        total_ = downloaded_;
        finished.total = total_;
    }
    const std::wstring name = file.Finish(request_.auto_rename, finished);
    if (name.empty()) return {kStateError, kFailRename};
    std::lock_guard<std::mutex> hold(mutex_);
    shown_name_ = name;
    return {kStateCompleted, 0};
}

void DownloadJob::FillInfo(unsigned char* info) const {
    unsigned char image[kTaskInfoSize] = {};
    const auto put = [&image](const char* name, uint64_t value) {
        const FieldPlace place = PlaceOf(kTaskInfoFields, name);
        StoreLittleEndian(image + place.offset, place.size, value);
    };
    std::lock_guard<std::mutex> hold(mutex_);
    const int64_t total = std::max<int64_t>(total_, 0);
    float percent = total > 0 ? static_cast<float>(static_cast<double>(downloaded_) / static_cast<double>(total)) : 0;
    if (state_ == kStateCompleted) percent = 1;
    put("stat", static_cast<uint32_t>(state_));
    put("fail_code", static_cast<uint32_t>(fail_code_));
    const FieldPlace name = PlaceOf(kTaskInfoFields, "szFilename");
    StoreText16(image + name.offset, name.size, std::u16string(shown_name_.begin(), shown_name_.end()));
    put("nTotalSize", static_cast<uint64_t>(total));
    put("nTotalDownload", static_cast<uint64_t>(downloaded_));
    StoreFloat(image + PlaceOf(kTaskInfoFields, "fPercent").offset, std::min(percent, 1.0f));
    put("nSrcTotal", 1);
    put("nSrcUsing", state_ == kStateDownloading ? 1 : 0);
    put("nDonationOrgin", static_cast<uint64_t>(downloaded_));
    put("nSpeed", static_cast<uint32_t>(speed_));
    put("bIsOriginUsable", state_ != kStateError);
    std::memcpy(info, image, sizeof image);
}
