#include "subtitle_loader.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>

#include "application.h"
#include "com_dispatch.h"

struct SubtitleLoader::Shared {
    std::mutex mutex;
    uint64_t latest = 0;  // the number of the latest load
    bool ready = false;
    SubtitleTrack track;
};

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream file(WideFromGbk(path).c_str(), std::ios::binary);
    if (!file) return "";
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace

SubtitleLoader::SubtitleLoader() : shared_(std::make_shared<Shared>()) {}

void SubtitleLoader::Load(const std::string& path, std::function<void()> arrived) {
    uint64_t load = 0;
    {
        std::lock_guard<std::mutex> hold(shared_->mutex);
        load = ++shared_->latest;
        shared_->ready = false;
        shared_->track = SubtitleTrack();
    }
    const bool started = forms::StartThread([shared = shared_, load, path, arrived = std::move(arrived)] {
        SubtitleTrack track(ParseSubtitles(FileBytes(path)));
        {
            std::lock_guard<std::mutex> hold(shared->mutex);
            if (load != shared->latest) return;
            shared->track = std::move(track);
            shared->ready = true;
        }
        arrived();
    });
    if (started) return;
    // With no thread the file is never read: the load ends at once, with no cues, as one of a
    // file that cannot be read. `arrived` is not called here: the caller may hold the lock
    // that it takes.
    std::lock_guard<std::mutex> hold(shared_->mutex);
    if (load == shared_->latest) shared_->ready = true;
}

bool SubtitleLoader::Take(SubtitleTrack* track) {
    std::lock_guard<std::mutex> hold(shared_->mutex);
    if (!shared_->ready) return false;
    *track = std::move(shared_->track);
    shared_->track = SubtitleTrack();
    shared_->ready = false;
    return true;
}
