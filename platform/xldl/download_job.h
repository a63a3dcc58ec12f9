// One task of the engine: what the creation record asked for, its state as the status
// record reports it, and the worker thread that downloads while it is started.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class PartialFile;

struct JobRequest {
    std::string url;     // UTF-8
    std::string cookie;  // UTF-8
    std::wstring folder;
    std::wstring asked_name;  // the creation record's file name
    std::wstring file_name;   // the name the job works under: the asked one unless it was taken
    bool resume = true;
    bool auto_rename = true;
};

// The request a task-creation record holds.
JobRequest ReadJobRequest(const unsigned char* param);

class DownloadJob {
public:
    explicit DownloadJob(JobRequest request) : request_(std::move(request)) {}
    ~DownloadJob();
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // Starts downloading, or continues a stopped or failed download; nothing when it
    // downloads already or has completed. An address that is not http or https fails at once.
    void Start();
    // Asks the worker to stop; the job reports paused once its files are closed.
    void Stop();
    // Waits for the worker to end.
    void Join();
    // A consistent snapshot in the task-status record's bytes.
    void FillInfo(unsigned char* info) const;
    const JobRequest& request() const { return request_; }

private:
    struct Outcome {
        int state;
        int fail_code;
    };
    class Worker;

    void Run();
    Outcome Download();
    Outcome Transfer(PartialFile& file);

    const JobRequest request_;
    std::thread worker_;
    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> running_{false};

    // What the status record shows, guarded by mutex_.
    mutable std::mutex mutex_;
    int state_ = 2;
    int fail_code_ = 0;
    int64_t total_ = -1;
    int64_t downloaded_ = 0;
    int32_t speed_ = 0;
    std::wstring shown_name_ = request_.file_name;

    friend class Worker;
};
