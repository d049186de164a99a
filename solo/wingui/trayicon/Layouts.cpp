#include "solo/wingui/trayicon/Layouts.h"

namespace kelotray {

using desktop::ControlKind;

const desktop::Layout& statusWindowLayout()
{
    static const desktop::Layout layout{208,
                                        102,
                                        {{"list.216", ControlKind::List, 7, 9, 193, 64},
                                         {"button.1", ControlKind::Button, 51, 81, 50, 14},
                                         {"button.2", ControlKind::Button, 106, 81, 50, 14}}};
    return layout;
}

const desktop::Layout& loginDialogLayout()
{
    static const desktop::Layout layout{275,
                                        89,
                                        {{"button.1", ControlKind::Button, 217, 7, 50, 14},
                                         {"button.2", ControlKind::Button, 217, 24, 50, 14},
                                         {"static.210", ControlKind::Static, 7, 8, 201, 18},
                                         {"static.211", ControlKind::Static, 7, 37, 40, 8},
                                         {"edit.209", ControlKind::Edit, 57, 34, 150, 14},
                                         {"static.212", ControlKind::Static, 7, 55, 40, 8},
                                         {"edit.208", ControlKind::Password, 57, 52, 151, 14},
                                         {"check.215", ControlKind::Check, 6, 73, 203, 10}}};
    return layout;
}

const desktop::Layout& aboutDialogLayout()
{
    static const desktop::Layout layout{221,
                                        59,
                                        {{"button.1", ControlKind::Button, 85, 40, 50, 14},
                                         {"static.217", ControlKind::Static, 10, 9, 200, 32}}};
    return layout;
}

}  // namespace kelotray
