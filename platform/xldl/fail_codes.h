// The engine's failure codes, as the status record carries them in `fail_code`.
#pragma once

enum FailCode : int {
    kFailUnknown = 0,
    kFailCreateFile = 1,     // the save folder or the temporary file cannot be made
    kFailWriteFile = 2,
    kFailRename = 4,         // the finished file cannot take its name
    kFailInvalidAddress = 10,
    kFailNoSource = 30,      // the server cannot be resolved, reached or read to the end
    kFailTimeout = 40,       // the server stopped answering
};
