// The rows of a form's control table, as a window file copies them from its design: name,
// kind, parent, place and size (relative to the parent), text and flags. Rows are created in
// order, so a parent precedes its children.
//
//   const forms::ControlRow kSettingsControls[] = {
//       {"bg_bar", forms::ControlKind::kPictureBox, "", 0, 0, 400, 40},
//       {"标签1", forms::ControlKind::kLabel, "bg_bar", 40, 8, 150, 24, "设置"},
//       {"选择夹1", forms::ControlKind::kTabControl, "", 70, 40, 330, 210},
//       {"system", forms::ControlKind::kTabPage, "选择夹1", 0, 0, 0, 0, "system"},
//       {"select_retry_num", forms::ControlKind::kDropDownList, "system", 123, 42, 80, 22, "1|2|3"},
//       {"时钟1", forms::ControlKind::kTimer},
//   };
#pragma once

namespace forms {

enum class ControlKind {
    kLabel,             // static text
    kTransparentLabel,  // static text over whatever its parent shows
    kPictureBox,        // a picture (PNG or JPEG bytes); may hold other controls
    kPictureButton,     // a button that shows a picture
    kImageButton,       // a button with text, pictures by state, selected state, background colour
    kButton,            // a push button
    kGroupBox,          // a framed group; may hold other controls
    kEdit,              // a single-line edit box
    kDropDownList,      // a list to choose from; its text holds the items separated by "|"
    kCheckButton,       // a button whose checked state each click toggles
    kTabControl,        // tabs over pages
    kTabPage,           // a page of the tab control named as parent; its text is the tab's caption
    kTrackBar,          // a slider that keeps its position within its range (0 to 100 at first)
    kTimer,             // ticks while its interval is above 0 (stopped at first)
    kPopupMenu,         // a popup menu; its items are the kMenuItem rows naming it as parent
    kMenuItem,          // an item of a popup menu; its text is shown, its name raises the events
};

enum ControlFlags : unsigned {
    kHidden = 1,       // not visible at first
    kDisabled = 2,     // not enabled at first
    kHandCursor = 4,   // shows the hand cursor
    kMultiLine = 8,    // an edit box of several lines, wrapped at its width
    kCentredText = 16, // a label's text on one line in its middle
    kNoTabStrip = 32,  // a tab control whose pages the program alone switches: no tabs shown
    kJumpToClick = 64, // a track bar that a press beside its thumb moves to the point pressed
    kPictureOnly = 128, // a button whose picture shows what it does: its text names it, undrawn
    kFitText = 256,    // a label's text drawn smaller where needed, so that it fits its width
};

struct ControlRow {
    const char* name;
    ControlKind kind;
    const char* parent = "";  // "" = the form itself
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    const char* text = "";
    unsigned flags = 0;
};

}  // namespace forms
