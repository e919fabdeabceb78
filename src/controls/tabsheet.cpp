/*
 * Stores the page's caption and passes caption and visibility changes on to its tab. The tab
 * widget and index are looked up on each call, not stored, so a caption set before the page is
 * added is only remembered.
 */
#include "controls/tabsheet.h"

#include <QTabWidget>

TTabSheet::TTabSheet(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {}

void TTabSheet::SetCaption(const QString& caption) {
    caption_ = caption;
    if (QTabWidget* control = PageControl())
        control->setTabText(PageIndex(), caption);
}

QString TTabSheet::PlainCaption() const {
    QString plain;
    for (qsizetype i = 0; i < caption_.size(); ++i) {
        // The mark is skipped and the next character taken literally: "&Save && Exit" gives "Save
        // & Exit". A lone & at the end is kept.
        if (caption_[i] == QLatin1Char('&') && i + 1 < caption_.size())
            ++i;
        plain += caption_[i];
    }
    return plain;
}

QTabWidget* TTabSheet::PageControl() const {
    // A tab widget keeps its pages in a stacked widget of its own.
    QWidget* stack = parentWidget();
    // Any other parentage gives null, which the callers treat as having no tab.
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

int TTabSheet::PageIndex() const {
    const QTabWidget* control = PageControl();
    return control ? control->indexOf(const_cast<TTabSheet*>(this)) : -1;
}

bool TTabSheet::TabVisible() const {
    const QTabWidget* control = PageControl();
    return control && control->isTabVisible(PageIndex());
}

void TTabSheet::SetTabVisible(bool visible) {
    if (QTabWidget* control = PageControl())
        control->setTabVisible(PageIndex(), visible);
}
