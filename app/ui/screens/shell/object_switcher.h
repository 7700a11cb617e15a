#pragma once
// The hotel switcher: a sheet listing the hotels of the account, the current
// one ticked; picking another switches the session to it (the root view then
// builds a new shell for that hotel). Opened from the account menu, the chat
// list's header and the settings.
#include "models/account.h"

#include <QCoroTask>

class QWidget;

namespace ui {
class ModalFrame;
}

namespace home_shell {

// Nothing without a user's record or with one hotel. Another hotel chosen is
// switched to; a refusal is told in an error snack while context is still
// there. The session is the one of the shell around context (or the running
// program's).
QCoro::Task<> showObjectSwitcher(QWidget* context);

// The sheet itself for a record: one row per hotel in the record's order.
// Its result is the chosen hotel's id; nothing when dismissed.
ui::ModalFrame* openObjectSheet(QWidget* context, const models::Me& me);

} // namespace home_shell
