#pragma once
// Messages: the desktop split view of the inbox is not built yet; the tab shows only that it is not
// available.
#include "pages/v2/unavailable_page.h"

class DeskMessagesSplit : public UnavailablePage {
    Q_OBJECT
public:
    explicit DeskMessagesSplit(QWidget* parent = nullptr);
};
