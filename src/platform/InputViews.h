#pragma once
#include <QObject>
#include <QWidget>
#include <functional>

// A text field can show a panel of its own in place of the keyboard while it is being edited:
// its input view (a picker, one or two date wheels, usually in a container as wide as the
// screen) under its input accessory view (a Toolbar of buttons for this use). The panel spans
// the bottom of the field's window. It shows when the field takes the keyboard focus and goes
// when the field loses it (ending the editing: field->clearFocus()); taps inside the panel do
// not take the focus away. Showing it posts KeyboardNotifications' did-show with the panel's
// frame, hiding it will-hide.
//
//   InputViews::onBeginEditing(tfSeries, this, [this] {
//       InputViews::setInputView(tfSeries, pickerContainer);
//       InputViews::setInputAccessoryView(tfSeries, toolbar);
//   });
//
// The field owns its views: a view replaced by another is deleted, and they go with the field.
// While the panel shows them they live in it.
class BarButtonItem;

namespace InputViews {

void setInputView(QWidget* field, QWidget* view);
void setInputAccessoryView(QWidget* field, QWidget* accessory);
QWidget* inputView(const QWidget* field);
QWidget* inputAccessoryView(const QWidget* field);

// Runs `handler` each time `field` begins editing, before its panel shows, so that the handler
// can still build or replace the views. It stops with `context`'s destruction.
void onBeginEditing(QWidget* field, QObject* context, std::function<void()> handler);

// A wheel picker as `field`'s input view: centred on a white strip of `stripSize` (narrower in a
// narrower window) named `stripName`, under a toolbar named `toolbarName` holding `toolbarItems`
// (null items are flexible space). The picker moves into the new strip before the field's old one, which may
// hold it, is replaced and deleted.
void setPickerInput(QWidget* field, QWidget* picker, const QSize& stripSize, const QString& stripName,
                    const QString& toolbarName, const QList<BarButtonItem*>& toolbarItems);

// The panel shown now, and the field it serves; null when none shows.
QWidget* shownPanel();
QWidget* editedField();

}
