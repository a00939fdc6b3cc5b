// The 填入名单 dialog on Windows: a report list view with a check box per
// person, the lines passed over below it, the offer to clear the later
// groups, 填入 and 取消. Modal to the main window, which it disables.
#pragma once

#include <windows.h>

#include <optional>

#include "window/people_preview.h"

// The dialog's controls by identifier, for a driver reading it from outside.
// 填入 is IDOK and 取消 IDCANCEL, so Enter, Esc and the close box answer.
inline constexpr int kPreviewListId = 2001;         // 组, 姓名, 身份证, 手机号, 备注
inline constexpr int kPreviewPassedId = 2002;       // the lines passed over, one a line
inline constexpr int kPreviewClearId = 2003;        // 同时清空第N组到第二十五组
inline constexpr int kPreviewSummaryId = 2004;      // the line above the list
inline constexpr int kPreviewPassedLabelId = 2005;  // the line above the passed-over lines
inline constexpr int kPreviewDuplicatesId = 2006;   // 同时清空第十组（张浩然，本次填入第九组）

// Shows the preview drawn for dpi over owner until 填入 (the ticks and the
// clear tick) or 取消, Esc or the close box (nothing).
std::optional<PreviewChoice> show_people_preview(HWND owner, UINT dpi, const PeoplePreview& preview);
