// Drives the download engine through the program's own binding and records, one
// command per line of a script (UTF-8, fields separated by tabs), and writes what it
// sees to an output file, one line per report:
//   enginedriver SCRIPT OUTPUT
// Commands:
//   init | uninit
//   create ID URL FOLDER NAME [cookie=TEXT] [resume=0] [norename=1]   (TEXT may hold %XX)
//   start ID | stop ID | delete ID | deltemp ID | query ID
//   wait ID STATES SECONDS       polls every 50 ms until stat is one of STATES ("124")
//   waitbytes ID BYTES SECONDS   polls until that many bytes are in
//   sleep MS | memory
//   filesize FILE                whether the file can be opened with no sharing (no one
//                                else holds it open) and its size: "file closed=C size=N"
//   trust FILE | untrust FILE    a DER certificate in the current user's root store
// A report: "ID stat=S fail=F total=T done=D percent=P speed=N name=NAME ms=M".
#include <windows.h>
#include <psapi.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "com_dispatch.h"
#include "download_engine.h"
#include "engine_records.h"
#include "gbk_codec.h"
#include "text_convert.h"

namespace {

struct DriverTask {
    TaskParamRecord param;
    TaskInfoRecord info;
    EngineTaskHandle handle = 0;
    ULONGLONG started_at = 0;
};

std::map<std::string, DriverTask> tasks;
FILE* output = nullptr;

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void Report(const std::string& id, DriverTask& task) {
    const BOOL ok = XL_QueryTaskInfoEx(task.handle, task.info.Data());
    if (!ok) {
        fprintf(output, "%s query=0\n", id.c_str());
        return;
    }
    fprintf(output, "%s stat=%d fail=%d total=%lld done=%lld percent=%.4f speed=%d name=%s ms=%llu\n", id.c_str(),
            task.info.Stat(), task.info.FailCode(), static_cast<long long>(task.info.TotalSize()),
            static_cast<long long>(task.info.TotalDownload()), task.info.Percent(), task.info.Speed(),
            GbkToUtf8(task.info.Filename()).c_str(), GetTickCount64() - task.started_at);
}

// Polls until the test holds or the time is up; then reports.
template <class Test>
void PollUntil(const std::string& id, DriverTask& task, double seconds, Test test) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (GetTickCount64() < end) {
        if (XL_QueryTaskInfoEx(task.handle, task.info.Data()) && test(task.info)) break;
        Sleep(50);
    }
    Report(id, task);
}

bool ChangeTrust(const std::string& file, bool add) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                       static_cast<DWORD>(der.size()));
    // The current user's own root store (not the collection that also shows the machine's).
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, "Root");
    bool ok = cert && store;
    if (ok && add) {
        ok = CertAddCertificateContextToStore(store, cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    } else if (ok) {
        // Wine's system store takes the deletion but keeps the registry entry: remove that.
        BYTE hash[20] = {};
        DWORD size = sizeof hash;
        ok = CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &size);
        std::string key = "Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
        for (BYTE b : hash) {
            key.push_back("0123456789ABCDEF"[b >> 4]);
            key.push_back("0123456789ABCDEF"[b & 15]);
        }
        ok = ok && RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str()) == ERROR_SUCCESS;
    }
    if (store) CertCloseStore(store, 0);
    if (cert) CertFreeCertificateContext(cert);
    return ok;
}

void Run(const std::vector<std::string>& f) {
    const std::string& command = f[0];
    if (command == "init") {
        fprintf(output, "init=%d\n", XL_Init());
    } else if (command == "uninit") {
        fprintf(output, "uninit=%d\n", XL_UnInit());
    } else if (command == "sleep") {
        Sleep(std::stoul(f[1]));
    } else if (command == "memory") {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        fprintf(output, "memory peak_working_set=%llu peak_private=%llu\n",
                static_cast<unsigned long long>(counters.PeakWorkingSetSize),
                static_cast<unsigned long long>(counters.PeakPagefileUsage));
    } else if (command == "filesize") {
        const std::wstring path = WideFromGbk(f[1]);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        const long long size = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)
                                   ? (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow
                                   : -1;
        fprintf(output, "file closed=%d size=%lld\n", file != INVALID_HANDLE_VALUE, size);
    } else if (command == "trust" || command == "untrust") {
        fprintf(output, "%s=%d\n", command.c_str(), ChangeTrust(f[1], command == "trust"));
    } else if (command == "create") {
        DriverTask& task = tasks[f[1]];
        std::string cookie;
        std::optional<bool> resume = true;
        bool no_rename = false;
        for (size_t i = 5; i < f.size(); ++i) {
            if (f[i].rfind("cookie=", 0) == 0) cookie = PercentDecoded(f[i].substr(7));
            if (f[i] == "resume=0") resume = false;
            if (f[i] == "norename=1") no_rename = true;
        }
        task.param.Build(f[2], f[4], f[3], "", cookie, std::nullopt, no_rename, resume);
        task.info.Build();
        task.handle = XL_CreateTask(task.param.Data());
        fprintf(output, "%s handle=%d\n", f[1].c_str(), task.handle);
    } else {
        DriverTask& task = tasks[f[1]];
        if (command == "start") {
            task.started_at = GetTickCount64();
            fprintf(output, "%s start=%d\n", f[1].c_str(), XL_StartTask(task.handle));
        } else if (command == "stop") {
            fprintf(output, "%s stop=%d\n", f[1].c_str(), XL_ForceStopTask(task.handle));
        } else if (command == "delete") {
            fprintf(output, "%s delete=%d\n", f[1].c_str(), XL_DeleteTask(task.handle));
        } else if (command == "deltemp") {
            fprintf(output, "%s deltemp=%d\n", f[1].c_str(), XL_DelTempFile(task.param.Data()));
        } else if (command == "query") {
            Report(f[1], task);
        } else if (command == "wait") {
            const std::string states = f[2];
            PollUntil(f[1], task, std::stod(f[3]), [&](TaskInfoRecord& info) {
                return states.find(static_cast<char>('0' + info.Stat())) != std::string::npos;
            });
        } else if (command == "waitbytes") {
            const long long bytes = std::stoll(f[2]);
            PollUntil(f[1], task, std::stod(f[3]), [&](TaskInfoRecord& info) {
                return info.TotalDownload() >= bytes || info.Stat() != 3;
            });
        }
    }
    fflush(output);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::ifstream script(argv[1], std::ios::binary);
    output = fopen(argv[2], "wb");
    if (!script || !output) return 2;
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream split(Utf8ToGbk(line));
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        Run(fields);
    }
    fclose(output);
    return 0;
}
