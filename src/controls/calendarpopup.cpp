/*
 * Switches on and sets up a date picker's drop-down calendar, opens it by imitating a mouse press
 * on the arrow and tells whether it shows.
 */
#include "controls/calendarpopup.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace CalendarPopup {

void prepare(QDateEdit* picker) {
    picker->setCalendarPopup(true);
    // Qt gives no calendar widget before the popup is switched on, so the order of these two calls
    // matters.
    QCalendarWidget* calendar = picker->calendarWidget();
    calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    calendar->setFirstDayOfWeek(Qt::Monday);
}

void open(QDateEdit* picker) {
    QStyleOptionComboBox option;
    option.initFrom(picker);
    option.editable = true;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = picker->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxArrow, picker);
    // When the style reports no arrow, the press lands 4 pixels from the right edge at mid-height,
    // where an arrow would be expected.
    const QPointF at = arrow.isValid() ? QPointF(arrow.center())
                                       : QPointF(picker->width() - 4, picker->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, picker->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picker, &press);
}

bool isOpen(const QDateEdit* picker) {
    const QCalendarWidget* calendar = picker->calendarWidget();
    // A picker without a popup has no calendar, which counts as closed.
    return calendar && calendar->isVisible();
}

void fitToContents(QDateEdit* picker) {
    QCalendarWidget* calendar = picker->calendarWidget();
    calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    calendar->setMinimumSize(calendar->sizeHint());
}

} // namespace CalendarPopup
