/*
 * Builds the shared parts of a pushed screen: a bar over a stack that starts on a spinner, a
 * scroll area that paints no background of its own, and a view for a failed load. The caller adds
 * its own pages to the returned stack and switches to them once it has something to show.
 */
#include "pages/v2/pushed_screen.h"

#include "pages/v2/busy_spinner.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_common.h"
#include "widgets/cc_glyph.h"
#include "widgets/flat_top_bar.h"
#include "widgets/outlined_button.h"
#include "widgets/styled_label.h"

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
    // The first widget added to a QStackedLayout becomes the current one, so the spinner shows
    // without being selected, and pages added later stay hidden until the caller picks them.
    stack->addWidget(holder);
    root->addLayout(stack, 1);
    return stack;
}

QScrollArea* screenScrollArea(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport fills its background separately from the content, so both fills have to be off
    // for the screen's own background to show through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on
    return scroll;
}

LoadFailureView::LoadFailureView(const QString& text, std::function<void()> retry, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loadFailure"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(12);
    // One part of the spare height goes above the group and two below it (line of the last
    // stretch): 300 spare pixels put 100 above and 200 below, a little over the middle.
    column->addStretch(1);
    column->addWidget(new CCGlyph(Icon::offline, 40, AppColors::muted, this), 0, Qt::AlignHCenter);
    m_text = new StyledLabel(text, AppType::body().withColor(AppColors::inkSoft), this);
    m_text->setObjectName(QStringLiteral("loadFailureText"));
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    auto* button = new OutlinedButton(QStringLiteral("Try again"),
                                      {Icon::refresh, 16, AppType::buttonLg().withColor(AppColors::ink), AppColors::panel,
                                       AppColors::hairline, 14, 44},
                                      this);
    button->setObjectName(QStringLiteral("retryButton"));
    button->setMinimumWidth(160);
    connect(button, &QAbstractButton::clicked, this, [retry = std::move(retry)] {
        // An empty function is accepted: the button then does nothing, where calling it would
        // throw.
        if (retry) retry();
    });
    m_retry = button;
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(2);
}

void LoadFailureView::setText(const QString& text)
{
    m_text->setText(text);
    // The direction is set again with each text, so a right-to-left message that replaces a
    // left-to-right one starts at its own side.
    m_text->setLayoutDirection(ccDirOf(text));
}

QString LoadFailureView::text() const { return m_text->text(); }
