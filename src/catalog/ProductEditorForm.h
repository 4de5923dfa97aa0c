#pragma once
// What the product editors' forms share: the static grouped table with its coloured section
// headers, the field captions shown on a field's right, the validators of typed prices and
// quantities, the product code made from the store's progressive number, the list pickers
// and the stock notice.

#include "ui/PopupSelectorScreen.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <optional>

class DefaultResponse;
class QEvent;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class ViewController;

namespace producteditor {

inline constexpr int kSectionHeaderHeight = 25;
inline constexpr int kSectionFooterHeight = 1;
inline constexpr int kRowHeight = 44;
// Typed stock above this is taken with a notice.
inline constexpr qint64 kHighStock = 100;

// Purple for even sections, green for odd ones.
QColor sectionColour(int section);
// A section's header: its localized title, white and centred on the section's colour.
QLabel* makeSectionHeader(const QString& titleKey, int section, QWidget* parent = nullptr);

// A static grouped table: sections, each a header and its rows of a caption and a control,
// one under the other in a scroll area.
class EditorTable : public QScrollArea
{
    Q_OBJECT
public:
    explicit EditorTable(QWidget* parent = nullptr);

    // Adds a section; returns its number.
    int addSection(const QString& titleKey);
    // A row of the last section: `control` alone across the row, or with a caption on its left
    // (a localization key).
    void addRow(QWidget* control, const QString& captionKey = {});
    // A row of several controls side by side.
    void addRow(const QList<QWidget*>& controls);
    // A row of the screen's own caption and its controls.
    void addLabelledRow(QLabel* caption, const QList<QWidget*>& controls);
    // A control taller than a row (a picture strip, a text view).
    void addTallRow(QWidget* control, int height);

    QLabel* header(int section) const;
    int sectionCount() const { return int(headers_.size()); }
    // The rows, top to bottom, headers and footers left out.
    QList<QWidget*> rows() const { return rows_; }

private:
    QWidget* newRow();

    QVBoxLayout* column_;
    QList<QLabel*> headers_;
    QList<QWidget*> rows_;
};

// Whether `event` ends a field's editing: its focus went to another widget (not another window).
bool endsEditing(const QEvent* event);
// Ends the editing of whatever field of `screen` has the focus.
void endEditing(QWidget* screen);

// The field's placeholder becomes a grey caption on its right, shown while the field is not
// being edited, so that a filled field keeps its name; the placeholder itself is removed and the
// field's text stops short of the caption. Called again (a name that arrives later), it renames
// the caption. A field without a placeholder is left alone.
void moveFieldPlaceholder(QLineEdit* field);
// The caption that moveFieldPlaceholder put on the field, or null.
QLabel* fieldCaption(const QLineEdit* field);

// Whatever brings text into the field (typing, paste, an input method), it holds an amount with
// at most two decimals, or a whole number of at least 0, or nothing.
void acceptAmountsOnly(QLineEdit* field);
void acceptQuantitiesOnly(QLineEdit* field);

// "ART" and the progressive, filled with zeros to four digits (ART0042); a longer number
// stays whole (ART12345).
QString productCode(qint64 progressive);

// The product code of one editor screen: asked of the server at most once. The first tap asks
// for the next number of "ProductCode"; only a number that arrived is remembered, and later
// taps put it back without asking. A reply without a number asks again at the next tap
// (showing the server's message, when it gave one); a tap while the question is out does nothing.
class ProductCodeSource : public QObject
{
    Q_OBJECT
public:
    explicit ProductCodeSource(ViewController* screen);

    // `apply` gets the code to put in place (now, or when it arrives).
    void tap(std::function<void(const QString& code)> apply);
    bool isProductCodeAlreadyGenerated() const { return generatedProductCode.has_value(); }
    bool isPending() const { return pending_; }
    std::optional<QString> generatedProductCode;

private:
    QPointer<ViewController> screen_;
    bool pending_ = false;
};

// Presents the list picker full screen over `screen`, in a navigation controller.
struct PickerOptions
{
    QString type;
    QString title;
    bool searchShown = true;
    bool addShown = false;
    std::optional<PickerObject> parentItem;
};
void presentPicker(ViewController* screen, const NameableList& rows, const PickerOptions& options,
                   PickerCallback callback);

// What follows a product save: no reply, the no-connection alert; a refusal, the server's
// message or the generic error; a saved new product, the offer to save it again as a copy
// ("No" closes); a saved existing product closes at once. `close` closes the editor.
void showSaveOutcome(ViewController* screen, const std::shared_ptr<DefaultResponse>& reply, bool wasNew,
                     std::function<void()> close);
// Leaving the editor: asks first when something was changed.
void confirmLeaving(ViewController* screen, bool changed, std::function<void()> close);
// Pops `screen` off its navigation stack.
void popEditor(ViewController* screen);

// The colours of the producer's colour group (the group named like the producer; -1 when the
// server has none): without a producer the required-field alert naming "Producer", a failed
// request the no-connection alert; else `ready` gets the group's id once its colours are in
// the state's list.
void loadProducerColors(ViewController* screen, const std::optional<QString>& producerName,
                        std::function<void(qint64 groupId, const QString& producer)> ready);

// A typed price when its field is left: a number is shown with two decimals and kept as read
// back from that text; other text leaves `price` as it was.
void commitTypedPrice(QLineEdit* field, std::optional<double>& price);
// A typed stock: a whole number is kept, with the stock notice above 100.
void commitTypedStock(ViewController* screen, QLineEdit* field, std::optional<qint64>& stock);

// The editors' "Cancel", a done-style button on the left of the navigation bar.
void installCancelButton(ViewController* screen, std::function<void()> pressed);
// The barcode the back office makes (type 1, style 1, the default); `apply` gets a non-empty one.
void requestNewBarcode(QObject* context, std::function<void(const QString& barcode)> apply);

// The stock notice: "The stock is very high!" for 2 seconds and the field blinking red.
void warnOfHighStock(ViewController* screen, QLineEdit* field);

// The text of a typed number read as a decimal, or none.
std::optional<double> typedNumber(const QString& text);
// A typed whole number ("+" or "-" allowed), or none.
std::optional<qint64> typedWholeNumber(const QString& text);

}
