// The web service's answers to the program's own requests (launch picture, update check).
#pragma once
#include <string>

#include "json_document.h"

// POSTs the form-encoded body to base_url followed by path and reads the reply into answer.
// False when the reply is no answer: no reply, an error status or a body that is not JSON.
bool AskService(const std::string& path, const std::string& body, JsonDocument& answer);
