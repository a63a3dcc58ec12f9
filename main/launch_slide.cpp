/*
 * From a top of 88, the ten upward steps reach 38, and the downward steps end at 608, the first
 * value not above 600.
 */
#include "launch_slide.h"

std::vector<SlideStep> LaunchSlideSteps(int top) {
    std::vector<SlideStep> steps;
    for (int i = 0; i < 10; ++i) {
        top -= 5;
        steps.push_back({top, 30});
    }
    while (top < 600) {
        top += 30;
        steps.push_back({top, 8});
    }
    return steps;
}
