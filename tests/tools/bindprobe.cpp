// Binds one function of one library the way the programs do, then calls nothing:
//   bindprobe LIBRARY FUNCTION   exit code 0 when bound; a missing piece ends it with the error box.
#include <windows.h>

#include "library_binding.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    static OutsideLibrary library(argv[1]);
    return library.Get<void*>(argv[2]) ? 0 : 3;
}
