#include "pages/desktop_v2/desk_messages_split.h"

DeskMessagesSplit::DeskMessagesSplit(QWidget* parent) : UnavailablePage(QStringLiteral("Messages"), false, parent) {}
