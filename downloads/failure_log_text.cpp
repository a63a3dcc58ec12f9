/*
 * Turns a failure code, a local time and the task's name, size and progress into the two-line text
 * block of the failure log.
 */
#include "failure_log_text.h"

std::string FailureText(int32_t code) {
    static const struct {
        int32_t code;
        const char* text;
    } kTexts[] = {
        {0, "未知错误"},       {1, "创建文件失败"},     {2, "写文件失败"},         {3, "读文件失败"},
        {4, "重命名失败"},     {5, "文件片校验失败"},   {6, "文件全文校验失败"},   {7, "删除文件失败"},
        {10, "无效的下载地址"}, {20, "代理类型未知"},     {21, "代理认证失败"},      {30, "http下载中无有效ip"},
        {40, "任务超时"},       {41, "任务取消"},         {42, "MINITP崩溃"},        {43, "TASKID无效"},
    };
    // A linear scan of the table; codes it lacks, such as 8 or 50, give an empty text.
    for (const auto& entry : kTexts) {
        if (entry.code == code) return entry.text;
    }
    return "";
}

std::string FailureTimeText(const LocalTimeFields& time) {
    std::string text = std::to_string(time.year) + "年" + std::to_string(time.month) + "月" +
                       std::to_string(time.day) + "日";
    // The time is cut after its last nonzero part. Hour 7, minute 0 and second 0 end at the hour,
    // while any nonzero second shows hour, minute and second even when the minute is 0.
    if (time.second != 0) {
        return text + std::to_string(time.hour) + "时" + std::to_string(time.minute) + "分" +
               std::to_string(time.second) + "秒";
    }
    if (time.minute != 0) return text + std::to_string(time.hour) + "时" + std::to_string(time.minute) + "分";
    if (time.hour != 0) return text + std::to_string(time.hour) + "时";
    return text;
}

std::string FailureBlock(int32_t code, const LocalTimeFields& time, const std::string& file_name,
                         const std::string& size_text, int32_t progress) {
    return "下载失败：" + FailureText(code) + "\r\n时间：" + FailureTimeText(time) + ",文件名：" + file_name +
           ",文件大小：" + size_text + ",下载进度：" + std::to_string(progress) + "\r\n";
}
