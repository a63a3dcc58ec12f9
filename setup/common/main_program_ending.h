// Ending a running main program before the product's files are replaced or removed.
#pragma once

// Ends every process of the main program, one per try with 200 ms of message flow between
// tries. After about 10 s of trying it gives up with a box and returns false; true when
// none runs any more.
bool EndRunningMainProgram();
