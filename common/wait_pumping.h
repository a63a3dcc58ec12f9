// Waiting while the calling thread's window messages keep flowing.
#pragma once

// unit: 0 milliseconds, 1 seconds, 2 minutes, 3 hours; any other value is the multiplier itself.
bool WaitPumping(int amount, int unit = 0);

// Dispatches the calling thread's pending window messages and returns.
void ProcessPendingMessages();
