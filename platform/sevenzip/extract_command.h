// The one command line the archiver understands:  x "<archive>" -hide -y "<folder>\" *
// Quotation marks only group (a backslash never escapes one, so the folder's closing "\"
// stays part of the folder); archive and folder are absolute paths; any other command,
// switch or mask is refused. Portable.
#pragma once
#include <optional>
#include <string>

struct ExtractCommand {
    std::string archive;  // as given (GBK)
    std::string folder;   // as given, with its trailing "\" when it had one
};

std::optional<ExtractCommand> ParseExtractCommand(const std::string& line);
