// The skinned-UI kit's elements, each a child window of the host (or of a panel) that draws
// itself with GDI+ over the host's background picture. Each carries its name as a window
// property and keeps its text as its window text; check boxes answer BM_GETCHECK and progress
// bars PBM_GETPOS, so the tests' window-driving helper reads them like standard controls.
// The edit box is a standard EDIT with white text over the background.
//
// Places are in the host window's client coordinates, also for elements put on a panel.
// Panels are transparent pages: showing or hiding a panel shows or hides what lies on it.
//
//   skin::Element install_button;
//   install_button.Create(window_host, skin::Kind::kImageButton, "install_button", 250, 230, 200, 60);
//   install_button.SetPictures(normal, hover, pressed, {});
//   install_button.SetHandCursor(true);
//   install_button.on_click = OnInstallerButtonClick;   // void (skin::Element&)
//   path_edit.PutOn(start_page);
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "bytes.h"
#include "gdi_object.h"
#include "picture.h"

namespace skin {

class Host;

enum class Kind { kPanel, kLabel, kImageButton, kEditBox, kCheckBox, kProgressBar, kPicture };
enum class Align { kLeft, kCentre, kRight };

class Element {
public:
    Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    ~Element();

    bool Create(Host& host, Kind kind, const std::string& name, int x, int y, int width, int height,
                const std::string& text = "");
    void Destroy();
    // Moves the element onto a panel, keeping its place in the host window.
    void PutOn(Element& panel);
    HWND handle() const { return window_; }
    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }

    void SetVisible(bool visible);
    bool IsVisible() const;  // shown itself (its panel may be hidden)
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    void SetText(const std::string& text);
    std::string Text() const;
    // size: the character height in pixels.
    void SetFont(const std::string& face, int size);
    void SetTextColour(uint32_t argb);
    void SetAlignment(Align align);
    // A panel's own fill; 0 (the default) leaves it transparent.
    void SetFill(uint32_t argb);

    void SetPicture(const Bytes& bytes);
    // Image buttons: pictures for normal, hover, pressed and disabled (empty: the normal one).
    void SetPictures(const Bytes& normal, const Bytes& hover, const Bytes& pressed, const Bytes& disabled);
    void SetHandCursor(bool hand) { hand_cursor_ = hand; }

    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked);

    // Progress bars: the value is kept within the range.
    void SetRange(int minimum, int maximum);
    void SetValue(int value);
    int Value() const { return value_; }
    void SetTrackColour(uint32_t argb);
    void SetFillColours(uint32_t from, uint32_t to);

    // Image buttons and check boxes (a click toggles a check box first).
    std::function<void(Element&)> on_click;

    static Element* FromWindow(HWND window);
    // An edit box's colours, asked by its parent window.
    HBRUSH EditColours(HDC dc);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                     DWORD_PTR data);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    void Paint(HDC dc) const;
    void PaintContent(HDC dc, int width, int height) const;
    POINT PlaceInHost() const;
    void Invalidate() const;
    void Clicked();

    Host* host_ = nullptr;
    Kind kind_ = Kind::kPanel;
    std::string name_;
    HWND window_ = nullptr;
    forms::OwnedFont font_;
    forms::OwnedBrush edit_brush_;
    uint32_t text_colour_ = 0xFFFFFFFF;
    uint32_t fill_ = 0;
    Align align_ = Align::kLeft;
    forms::Picture pictures_[4];  // normal, hover, pressed, disabled
    bool hand_cursor_ = false;
    bool hover_ = false;
    bool pressed_ = false;
    bool checked_ = false;
    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = 0;
    uint32_t track_colour_ = 0x96FFFFFF;
    uint32_t fill_from_ = 0xE6FF8800;
    uint32_t fill_to_ = 0xE680E000;
};

}  // namespace skin
