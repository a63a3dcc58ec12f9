// A subtitle file read and parsed on a thread of its own, so that a big file or a slow disk
// never holds up the thread that asked for it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "subtitles.h"

class SubtitleLoader {
public:
    SubtitleLoader();

    // Starts reading the file the path (GBK) names. `arrived` is called on the loader's thread,
    // with no lock held, once the cues can be taken. A load still under way is superseded:
    // its cues are dropped. When no thread can be started, the load is over when this returns,
    // with no cues, and `arrived` is never called.
    void Load(const std::string& path, std::function<void()> arrived);
    // The cues of the latest load once they have come (none for a file that cannot be read);
    // false before, and once they were taken.
    bool Take(SubtitleTrack* track);

private:
    struct Shared;  // with the loads' threads
    std::shared_ptr<Shared> shared_;
};
