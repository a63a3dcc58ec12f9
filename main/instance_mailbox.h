// The hand-off mailbox: a second start leaves its command line in key data of section conn
// of the settings file, and the first instance picks it up once a second.
#pragma once
#include <string>

// Writes the text, under the mailbox's named mutex, so no text is lost between a write
// and the poller's read-and-clear.
void WriteMailbox(const std::string& text);
// Reads the text and empties the mailbox, under the same mutex.
std::string TakeMailbox();
// The poller thread's body: forever.
void PollInstanceMailbox();
