#include "main_window.h"

forms::Form main_window;

void LoadMainWindow() {
    main_window.Create({.caption = "Velmora下载器主程序", .width = 1100, .height = 600, .framed = false});
    main_window.Show();
}
