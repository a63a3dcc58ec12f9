// The engine's numbered settings: one table of texts (GBK). Every value written is kept;
// the play speed (104) accepts 10 to 2000 only, and enhancement (305) stays "0" unless 301
// says it is available. Not locked: the engine holds its lock.
#pragma once
#include <map>
#include <string>

class EngineSettings {
public:
    EngineSettings();

    // False for a number the table does not hold.
    bool Get(int number, std::string* value) const;
    // False when the value was refused (and the old one kept).
    bool Set(int number, const std::string& value);
    const std::map<int, std::string>& all() const { return values_; }

    // The play speed as a percentage of real time.
    int SpeedPercent() const;
    bool IsOn(int number) const;

private:
    std::map<int, std::string> values_;
};
