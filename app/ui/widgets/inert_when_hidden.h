#pragma once
// What is not on show acts from no door. A widget that is hidden stays in
// the accessible tree, and Qt's own buttons take a screen reader's Press or
// Toggle whether they show or not (only a disabled one refuses): a page
// beneath another, a section not on show, a row a list put away to reuse
// it, would act on what they last held.
class QWidget;

namespace ui {

// Disables w while it is hidden (hidden itself, not with its window or
// with what holds it), and enables it again when it shows, unless its
// owner had disabled it: to assistive technology it reads as hidden and
// unavailable, and its controls refuse every action. Call it once, when w
// is made.
void inertWhenHidden(QWidget* w);

} // namespace ui
