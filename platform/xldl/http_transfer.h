// One HTTP or HTTPS request of a download over libcurl: redirects followed, the body
// handed over as it arrives, certificates checked against the Windows certificate store.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "response_head.h"

struct TransferRequest {
    std::string url;              // UTF-8
    std::string cookie;           // sent to the first host only; may be empty
    int64_t range_from = -1;      // >= 0: ask for the file from this byte on
    std::string if_range;         // the validator that must still hold for that part; may be empty
};

// What the transfer reports while it runs. Returning false from either stops it.
class TransferSink {
public:
    virtual ~TransferSink() = default;
    // Body bytes of the final answer (after redirects), its head complete.
    virtual bool OnBody(const ResponseHead& head, const char* data, size_t size) = 0;
    // Called many times a second while the transfer runs, and at least once a second.
    virtual bool OnTick() = 0;
};

struct TransferResult {
    int curl_code = 0;  // CURLE_OK when the whole answer arrived
    ResponseHead head;  // of the final answer
};

// Sets up libcurl once for the process; false when it cannot start.
bool StartTransfers();
void StopTransfers();

TransferResult RunTransfer(const TransferRequest& request, TransferSink& sink);

// The engine's failure code for a transfer that did not end well.
int FailCodeOf(const TransferResult& result);
// Whether the answer refuses the range asked for (the part cannot be had as asked).
bool RefusesRange(const TransferResult& result);
