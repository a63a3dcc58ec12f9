// How the launch picture leaves: a short slide up, then down out of the window. Portable.
#pragma once
#include <vector>

struct SlideStep {
    int top;      // the picture's top after this step
    int wait_ms;  // the pause that follows it
};

// The steps from the picture's current top: ten steps of 5 up with 30 ms between them, then
// steps of 30 down with 8 ms between them while the top is still above 600.
std::vector<SlideStep> LaunchSlideSteps(int top);
