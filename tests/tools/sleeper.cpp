// A child program for the process tests:
//   sleeper MS [MARKER]   writes its command line into MARKER (when given), then sleeps MS.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc > 2) {
        if (FILE* marker = std::fopen(argv[2], "wb")) {
            std::fputs(GetCommandLineA(), marker);
            std::fclose(marker);
        }
    }
    Sleep(argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 0);
    return 0;
}
