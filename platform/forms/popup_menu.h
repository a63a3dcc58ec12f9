// Popup menus drawn with GDI+: items with texts, check marks, separators and submenus, and a
// highlight colour. Each shown item is a child window carrying its text as its name (window
// property) and answering BM_GETCHECK, so the tests' window-driving helper can choose items
// and read their check marks like any other control.
//
//   forms::PopupMenu menu;
//   menu.AddItem("原始比例", forms::PopupMenu::ItemKind::kNormal, true, [] { ChooseVideoRatio("native"); });
//   menu.AddItem("", forms::PopupMenu::ItemKind::kSeparator);
//   menu.AddItem("画面", forms::PopupMenu::ItemKind::kSubmenu, false, {}, &picture_menu);
//   menu.PopUp(x, y);   // returns once the menu has closed; the chosen item's routine ran
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace forms {

class PopupMenu {
public:
    enum class ItemKind { kNormal, kSeparator, kSubmenu };

    PopupMenu() = default;
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;
    ~PopupMenu();

    // The submenu must live as long as this menu holds the item.
    void AddItem(const std::string& text, ItemKind kind = ItemKind::kNormal, bool checked = false,
                 std::function<void()> routine = {}, PopupMenu* submenu = nullptr);
    void RemoveAllItems();
    // Items are numbered from 1 in the order they were added; a number without an item does nothing.
    void SetChecked(int item, bool checked);
    bool IsChecked(int item) const;
    int ItemCount() const { return static_cast<int>(items_.size()); }
    void SetHighlightColour(uint32_t argb) { highlight_ = argb; }

    // Shows the menu with its top-left corner at the screen point (kept on the screen) and
    // returns when it closes: an item chosen, Esc, or a press outside every open menu.
    // The chosen item's routine runs after the menu has closed. One menu session at a time.
    void PopUp(int x, int y);

private:
    struct Item {
        std::string text;
        ItemKind kind;
        bool checked;
        std::function<void()> routine;
        PopupMenu* submenu;
    };

    static LRESULT CALLBACK MenuProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK ItemProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void Open(int x, int y);
    void Close();
    void PaintItem(HWND item_window, HDC dc) const;
    void Hover(int index);
    void Choose(int index);

    std::vector<Item> items_;
    uint32_t highlight_ = 0xFF0071E1;
    HWND window_ = nullptr;
    int hover_ = -1;
    PopupMenu* open_submenu_ = nullptr;
};

}  // namespace forms
