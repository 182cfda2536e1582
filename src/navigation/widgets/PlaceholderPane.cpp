/*
 * Builds a static column of heading, description and detail text, where only the detail can be
 * changed later, through SetDetail.
 */
#include "navigation/widgets/PlaceholderPane.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPane::PlaceholderPane(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent), mDetail(new QLabel)
{
    setObjectName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    auto* heading = new QLabel(title);
    QFont big = heading->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    heading->setFont(big);
    auto* text = new QLabel(description);
    text->setWordWrap(true);
    mDetail->setWordWrap(true);
    mDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(mDetail);
    layout->addStretch(1);
    // An explicit resize marks the widget as resized, so MainView::AddView registers it at 640 by
    // 420 rather than at its size hint.
    resize(640, 420);
}

void PlaceholderPane::SetDetail(const QString& text)
{
    mDetail->setText(text);
}
