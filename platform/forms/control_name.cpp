/*
 * Keeps a control's name as a global atom in a window property; setting a new name first clears
 * the old one, so its atom is released.
 */
#include "control_name.h"

namespace forms {

void SetControlName(HWND window, const std::string& name) {
    if (!window || name.empty()) return;
    ClearControlName(window);
    const ATOM atom = GlobalAddAtomA(name.c_str());
    if (atom) SetPropA(window, kControlNameProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(atom)));
}

void ClearControlName(HWND window) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(RemovePropA(window, kControlNameProperty)));
    if (atom) GlobalDeleteAtom(atom);
}

}  // namespace forms
