// Regular expressions over the platform class "VBScript.RegExp" (ECMAScript 3 dialect).
// Subjects and results are GBK; the engine matches on Unicode characters, and the
// positions given back are byte offsets in the GBK subject.
#pragma once
#include <string>

#include "com_dispatch.h"

class RegexMatcher {
public:
    // Initialises COM on the calling thread; the object is then used on that thread.
    RegexMatcher();
    // A second object on the same expression and matches, with its own copy of the subject.
    RegexMatcher(const RegexMatcher& other);
    RegexMatcher& operator=(const RegexMatcher&) = delete;
    ~RegexMatcher() { Destroy(); }

    // Releases the expression, the matches and the subject and uninitialises COM.
    void Destroy();
    RegexMatcher Copy() const { return *this; }
    // True when the pattern is valid, also when nothing matched. With `quote_marker`
    // every "#引号" in the pattern stands for a double quote.
    bool Execute(const std::string& pattern, const std::string& subject, bool case_sensitive = false,
                 bool multi_line = true, bool global = true, bool quote_marker = false);
    std::string Pattern() const;
    // The subject with the matches replaced ("$1" sub-match 1, "$&" the whole match).
    std::string Replace(const std::string& replacement) const;
    int MatchCount() const;
    // Match n (from 1); `position`, when given, receives its 0-based byte offset.
    std::string MatchText(int n, int* position = nullptr) const;
    // Group k of match n (both from 1); empty when the group took no part. `position`
    // receives the byte offset of that text, searched from the start of match n.
    std::string SubMatchText(int n, int k, int* position = nullptr) const;
    // The number of groups of the first match; 0 when nothing matched.
    int SubMatchCount() const;

private:
    void Initialize();
    void Finalize();
    ComObject Match(int n) const;
    // The byte length of the GBK form of the subject's first `units` UTF-16 units.
    int ByteOffset(long units) const;

    bool com_initialised_ = false;
    ComObject expression_;
    ComObject matches_;
    std::string subject_;
    std::wstring wide_subject_;
};
