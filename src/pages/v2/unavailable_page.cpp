/*
 * Stacks an optional top bar over an empty state that takes the remaining height; the page
 * background is painted only when the bar was made.
 */
#include "pages/v2/unavailable_page.h"

#include "theme/app_colors.h"
#include "widgets/cc_background.h"
#include "widgets/cc_empty_state.h"
#include "widgets/flat_top_bar.h"

#include <QPainter>
#include <QVBoxLayout>

UnavailablePage::UnavailablePage(const QString& title, bool withTopBar, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (withTopBar) {
        m_topBar = new FlatTopBar(title, this);
        column->addWidget(m_topBar);
    }
    m_empty = new CCEmptyState({Icon::unavailable, title, kMessage, AppColors::gold}, nullptr, this);
    column->addWidget(m_empty, 1);
}

void UnavailablePage::paintEvent(QPaintEvent*)
{
    // m_topBar doubles as the record of withTopBar: null means the host's background shows
    // through.
    if (!m_topBar) return;
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}
