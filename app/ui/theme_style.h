#pragma once
// The application style under the generated style sheet: a proxy of the
// platform style that sets the tooltip delay, lets pop-up menus have
// round corners and places a label's text at the leading edge of its
// layout direction.
namespace theme {

// Installs the style on the application once; later calls do nothing.
void installKitStyle();

} // namespace theme
