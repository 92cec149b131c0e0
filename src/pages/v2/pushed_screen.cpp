#include "pages/v2/pushed_screen.h"

#include "pages/v2/busy_spinner.h"
#include "theme/app_colors.h"
#include "widgets/flat_top_bar.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

QStackedLayout* pushedScreenFrame(QWidget* screen, const QString& title)
{
    auto* root = new QVBoxLayout(screen);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new FlatTopBar(title, screen));
    auto* stack = new QStackedLayout;
    auto* holder = new QWidget(screen);
    auto* centre = new QVBoxLayout(holder);
    centre->addWidget(new BusySpinner(28, AppColors::gold, holder), 0, Qt::AlignCenter);
    stack->addWidget(holder);
    root->addLayout(stack, 1);
    return stack;
}

QScrollArea* screenScrollArea(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on
    return scroll;
}
