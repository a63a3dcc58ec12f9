/*
 * Looks up, lists and merges cookie texts on top of the text helpers. A single value is found by
 * its name. The Set-Cookie lines of a response become one cookie text. MergeCookies combines an
 * old and a new cookie text, and the new items take precedence.
 */
#include "cookie_text.h"

#include "text_items.h"

std::string GetCookieValue(const std::string& cookies, const std::string& key) {
    // Spaces are removed before splitting on ";", so "a=1; b=2" yields the items "a=1" and "b=2".
    for (const std::string& item : SplitText(ReplaceAllText(cookies, " ", ""), ";")) {
        const std::vector<std::string> parts = SplitText(item, "=");
        if (parts[0] == key) return parts.size() > 1 ? parts[1] : "";
    }
    return "";
}

std::string CookieItemName(const std::string& item) {
    const size_t equals = item.find('=');
    return TrimText(equals == std::string::npos ? item : item.substr(0, equals));
}

bool HasCookieItem(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& item : list) {
        if (CookieItemName(item) == name) return true;
    }
    return false;
}

std::string RemoveCookieLabels(const std::string& cookies) {
    return ReplaceAllText(cookies, "Cookie:", "", false);
}

std::string ResponseCookies(const std::string& response_headers) {
    std::string out;
    for (const std::string& line : SplitText(response_headers, "\r\n")) {
        if (TextBefore(line, ": ") != "Set-Cookie") continue;
        // Without a ";" the whole line after the label is the item; with one, only the text up to
        // the first ";", so "Set-Cookie: sid=9; Path=/" gives "sid=9".
        const std::string item = line.find(';') == std::string::npos
                                     ? TrimText(ReplaceAllText(line, "Set-Cookie:", ""))
                                     : TrimText(TextBetween(line, "Set-Cookie:", ";"));
        out += item + "; ";
    }
    // Drops the "; " added after the last item; with no Set-Cookie line the result stays empty.
    if (out.size() >= 2) out.resize(out.size() - 2);
    return out;
}

namespace {

// Trimmed and split on "; ", a trailing ";" counting as a separator too.
std::vector<std::string> CookieItems(const std::string& cookies) {
    std::string text = TrimText(cookies);
    // A trailing ";" gets a space, so "a=1; b=2;" splits into "a=1", "b=2" and an empty last item,
    // which the next step removes.
    if (!text.empty() && text.back() == ';') text += ' ';
    std::vector<std::string> items = SplitText(text, "; ");
    if (items.back().empty()) items.pop_back();
    return items;
}

}  // namespace

std::string MergeCookies(std::string& old_cookies, const std::string& new_cookies) {
    std::vector<std::string> list = CookieItems(new_cookies);
    for (const std::string& item : CookieItems(old_cookies)) {
        // The new items come first, so an old item survives only when its name is absent from
        // them; old "a=1; b=2" with new "a=3" gives "a=3; b=2".
        if (!HasCookieItem(list, CookieItemName(item))) list.push_back(item);
    }
    std::vector<std::string> kept;
    const std::string deleted = "=deleted";
    for (const std::string& item : list) {
        // The size test keeps compare from starting before the beginning of an item shorter than
        // "=deleted".
        if (item.size() < deleted.size() || item.compare(item.size() - deleted.size(), deleted.size(), deleted) != 0) {
            kept.push_back(item);
        }
    }
    old_cookies = RemoveDuplicateItems(JoinText(kept, "; "), "; ");
    return old_cookies;
}
