#include "engine_settings.h"

#include <cstdlib>

namespace {

constexpr int kSpeedSetting = 104;
constexpr int kEnhanceAvailableSetting = 301, kEnhanceSetting = 305;
constexpr int kSlowestSpeed = 10, kFastestSpeed = 2000;

bool IsDecimal(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

EngineSettings::EngineSettings()
    : values_{
          {41, "0"},                        // download speed in KB/s
          {104, "100"},                     // play speed x 100
          {203, ""},                        // the picture's own aspect, from the media
          {204, ""},                        // the aspect shown
          {207, "0"},
          {209, "0"},                       // hardware decoding asked for
          {211, "6"},                       // not done: the decoders are the platform's own
          {212, ""},                        // no hardware decoder in use
          {301, "0"},                       // no picture enhancement
          {304, "0"},                       // rotation
          {305, "0"},                       // picture enhancement
          {306, "0"},
          {402, ""},                        // the media's audio tracks
          {403, "0"},
          {501, "1"},                       // subtitles available
          {503, ""}, {504, "0"}, {507, ""}, {508, ""}, {510, "0"},
          {601, "1"},                       // text tip available
          {602, "0"}, {606, "0"}, {607, "0"}, {612, ""},
          {613, "0;12;16777215;0"},         // tip style: flags, size, colour, border
          {1105, ""},                       // cookie of the next address
          {2203, ""},
      } {}

bool EngineSettings::Get(int number, std::string* value) const {
    const auto found = values_.find(number);
    if (found == values_.end()) return false;
    *value = found->second;
    return true;
}

bool EngineSettings::Set(int number, const std::string& value) {
    // Enhancement stays off where it is not available.
    if (number == kEnhanceSetting && value != "0" && !IsOn(kEnhanceAvailableSetting)) return false;
    if (number == kSpeedSetting) {
        if (!IsDecimal(value)) return false;
        const int speed = std::atoi(value.c_str());
        if (speed < kSlowestSpeed || speed > kFastestSpeed) return false;
        values_[number] = std::to_string(speed);
        return true;
    }
    values_[number] = value;
    return true;
}

int EngineSettings::SpeedPercent() const {
    const auto found = values_.find(kSpeedSetting);
    return found == values_.end() ? 100 : std::atoi(found->second.c_str());
}

bool EngineSettings::IsOn(int number) const {
    const auto found = values_.find(number);
    return found != values_.end() && found->second == "1";
}
