#ifndef SOLO_WINGUI_TRAYICON_LAYOUTS_H
#define SOLO_WINGUI_TRAYICON_LAYOUTS_H

// The panel's three windows as drawn under a display, in dialog units.
#include "platform/desktop/desktop.h"

namespace kelotray {

const desktop::Layout& statusWindowLayout();  // 101
const desktop::Layout& loginDialogLayout();   // 213
const desktop::Layout& aboutDialogLayout();   // 214

}  // namespace kelotray

#endif
