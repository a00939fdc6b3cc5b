/*
 * Returns the page address that the build supplies as a macro.
 */
#include "clock/clock.h"

Text time_page_url() { return LANQILU_TIME_PAGE_URL; }
