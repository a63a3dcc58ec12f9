// The hand-off mailbox: a second start leaves its command line in key data of section conn
// of the settings file, and the first instance picks it up once a second.
#pragma once
#include <string>

// What a second start leaves for the running instance: its command line, or "start" when
// it has none or holds a line break (a CR or LF would add lines of its own to config).
std::string MailboxText(const std::string& command_line);
// Writes the text, under the mailbox's named mutex, so no text is lost between a write
// and the poller's read-and-clear.
void WriteMailbox(const std::string& text);
// Reads the text and empties the mailbox, under the same mutex.
std::string TakeMailbox();
// The poller thread's body: forever.
void PollInstanceMailbox();
