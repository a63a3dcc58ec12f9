/*
 * Kills the main program by file name again and again, pumping messages for 200 ms between kills,
 * and reports whether it is gone, showing a box when it is not.
 */
#include "main_program_ending.h"

#include "message_box.h"
#include "process_control.h"
#include "process_helpers.h"
#include "product.h"
#include "wait_pumping.h"

bool EndRunningMainProgram() {
    constexpr int kTries = 50;  // 200 ms apart
    for (int i = 0; i < kTries && IsProcessRunning(kMainProgramFile); ++i) {
        KillProcessByName(kMainProgramFile);
        WaitPumping(200);
    }
    if (!IsProcessRunning(kMainProgramFile)) return true;
    forms::ShowMessage("无法结束Velmora下载器，请先手动关闭它再试！");
    return false;
}
