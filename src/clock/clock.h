// The network clock in the status bar.
#pragma once

#include "window/window.h"
#include "text/text.h"

// The page whose Date header gives the time. Fixed at build time: each
// executable links exactly one definition (see time_page_url.cpp).
Text time_page_url();

// Tick handler of the timer 时钟.
void show_network_time(Window& window);
// Click handler of 按钮_显示_关闭: stops a running clock, resumes a stopped one.
void toggle_clock(Window& window);
