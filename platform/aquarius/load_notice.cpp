/*
 * Turns a page load's outcome into the notice shown in its place: a heading, a reason taken from
 * the failure kind or the HTTP status, and a refresh prompt.
 */
#include "load_notice.h"

namespace aquarius {

namespace {

constexpr int kFirstErrorStatus = 400;

std::wstring Reason(const pageload::PageResponse& page) {
    switch (page.failure) {
        case pageload::LoadFailure::kNone:
            return L"服务器返回错误（HTTP " + std::to_wstring(page.status) + L"）";
        case pageload::LoadFailure::kNotWebAddress:
            return L"不是网页地址";
        case pageload::LoadFailure::kNoConnection:
            return L"无法连接到服务器，请检查网络";
        case pageload::LoadFailure::kTimedOut:
            return L"连接超时，服务器没有响应";
        case pageload::LoadFailure::kOther:
            break;
    }
    return L"网络错误";
}

}  // namespace

std::wstring LoadFailureNotice(const pageload::PageResponse& page) {
    // Only failure kNone with a status under 400 counts as loaded; kNone with status 404 gets the
    // HTTP reason naming 404.
    if (page.failure == pageload::LoadFailure::kNone && page.status < kFirstErrorStatus) return L"";
    return L"页面无法打开\r\n原因：" + Reason(page) + L"\r\n点击“刷新”重试";
}

}  // namespace aquarius
