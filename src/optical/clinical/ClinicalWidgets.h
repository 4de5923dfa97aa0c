#pragma once
// Small pieces the prescription and technical-data screens share: the grey label at a field's
// right (a unit, a placeholder turned label, the range of an entry alert), the picker panel
// that a field shows in place of the keyboard, and pictures drawn for the bar buttons, rows
// and sheet actions.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <functional>

class BarButtonItem;
class QLabel;
class QScrollArea;
class QLineEdit;
class QWidget;

namespace clinicalui {

// The grey of side labels: red 0.78, green 0.78, blue 0.80.
QColor sideLabelColour();

// Turns the field's placeholder into a grey label at its right, as wide as the text in the
// 17-point system font and as high as the field, hidden while the field is being edited.
// A field without placeholder is left as it is. Returns the label (null when none).
QLabel* placeholderToSideLabel(QLineEdit* field);
// The right view of an entry alert's field: 100 by 22 points, the range text right-aligned.
QLabel* rangeSideLabel(QLineEdit* field, const QString& range);

// Puts `picker` (shared between fields) in a white container as wide as `screen`, makes it the
// field's input view and `toolbarItems` (a null item is a flexible space) its accessory bar.
void installPickerInput(QLineEdit* field, QWidget* picker, QWidget* screen, const QList<BarButtonItem*>& toolbarItems);

// A scroll area named "scrollView" filling `screen`, holding a new content widget (returned)
// that takes the form's layout; a tap on the area's background ends the editing in `screen`.
QWidget* installScrollForm(QWidget* screen, QScrollArea*& scrollView);

// Pictures drawn here: "more" (three dots), "add" (a plus), "glasses", "lens", "eye".
QIcon drawnIcon(const QString& name, int size = 44);
QImage drawnImage(const QString& name, int size = 50);

}
