/*
 * Builds a notice as a styled box holding a top-aligned icon and a wrapping label that takes the
 * remaining width; the box owns both, and the given parent owns the box.
 */
#include "widgets/tinted_notice.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/icon_label.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>

QWidget* tintedNotice(const QString& name, Icon icon, const QColor& tone, const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object, so the border does not spread to the children. HexArgb
    // keeps the opacity in the colour text.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                           .arg(name, AppColors::withOpacity(tone, 0.10).name(QColor::HexArgb),
                                AppColors::withOpacity(tone, 0.30).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(iconLabel(icon, 16, tone, box), 0, Qt::AlignTop);
    auto* label = new StyledLabel(text, AppType::body().withWeight(600).withColor(AppColors::ink), box);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}
