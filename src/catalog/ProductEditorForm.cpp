/*
 * Supplies the shared parts of a product editing screen: a scrolling table of coloured sections
 * and rows, line edits that filter what is typed and carry a caption at their right edge, and the
 * alerts, pickers and server requests around them. A screen adds a section and then its rows, and
 * they appear from top to bottom in call order. Typed text first passes a field's validator, and
 * the commit functions later turn it into a price or a stock count. Server replies arrive later,
 * so their callbacks hold the screen, context or code source through a QPointer and do nothing
 * once it is gone.
 */
#include "catalog/ProductEditorForm.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/NavigationItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/ViewController.h"
#include "records/Formatting.h"
#include "records/CatalogueLookupRecords.h"
#include "records/GenericResponses.h"
#include "records/Transforms.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

namespace producteditor {

namespace {

// Dynamic property through which a field leads to its caption label. It is written as a QObject
// pointer by moveFieldPlaceholder and must be read back as that same type, as fieldCaption does.
const char* const kCaptionProperty = "fieldCaption";

// Judges the whole text after each edit and never answers Intermediate, so the line edit refuses a
// keystroke that would break the amount rule.
class EditorAmountValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // The empty text is let through by itself, so that the user can clear the field before
        // typing a new amount.
        return input.isEmpty() || isValidAmountAfterEdit(QString(), input) ? Acceptable : Invalid;
    }
};

// Works as the amount validator does, with the quantity rule in place of the amount rule.
class EditorQuantityValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return input.isEmpty() || isValidQuantityAfterEdit(QString(), input) ? Acceptable : Invalid;
    }
};

// Shows the field's caption while the field is not being edited.
class CaptionVisibility : public QObject
{
public:
    // The field becomes the parent as well as the watched object: the filter lives as long as the
    // field, and place() relies on the parent being a QLineEdit.
    CaptionVisibility(QLineEdit* field, QLabel* caption)
        : QObject(field)
        , caption_(caption)
    {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (caption_ && event->type() == QEvent::FocusIn)
            caption_->hide();
        else if (caption_ && event->type() == QEvent::FocusOut)
            caption_->show();
        else if (caption_ && event->type() == QEvent::Resize)
            place();
        // False passes the event on, so the field still handles its own focus and resize.
        return false;
    }
    // Keeps the caption 8 pixels from the field's right edge after a resize. With a field 300 wide
    // and a caption 80 wide, the caption starts at 212.
    void place()
    {
        auto* field = static_cast<QLineEdit*>(parent());
        const int width = caption_->width();
        caption_->setGeometry(field->width() - width - 8, 0, width, field->height());
    }

private:
    QPointer<QLabel> caption_;
};

}

// Alternates two colours by parity: sections 0, 2 and 4 are purple, 1 and 3 are green.
QColor sectionColour(int section)
{
    return section % 2 == 0 ? QColor::fromRgbF(0.5, 0, 0.5) : QColor::fromRgbF(0, 0.5, 0.1);
}

QLabel* makeSectionHeader(const QString& titleKey, int section, QWidget* parent)
{
    // An empty key skips the lookup and leaves a coloured strip without text.
    auto* header = new QLabel(titleKey.isEmpty() ? QString() : localized(titleKey), parent);
    header->setObjectName(QStringLiteral("sectionHeader%1").arg(section));
    header->setAlignment(Qt::AlignCenter);
    header->setFixedHeight(kSectionHeaderHeight);
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, sectionColour(section));
    palette.setColor(QPalette::WindowText, Qt::white);
    header->setPalette(palette);
    header->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; }").arg(sectionColour(section).name()));
    return header;
}

// ---- EditorTable ---------------------------------------------------------------------------

EditorTable::EditorTable(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("tableView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("tableContent"));
    column_ = new QVBoxLayout(content);
    // Room under the last row, so that it does not touch the window's edge.
    column_->setContentsMargins(0, 0, 0, 16);
    column_->setSpacing(0);
    // This stretch must stay the last item of the column. It takes the spare height, so short
    // tables keep their rows at the top, and every later insert goes to count() - 1, just before
    // it.
    column_->addStretch(1);
    setWidget(content);
}

// Returns the index to pass to header(). The rows added next fall under this section only because
// they are inserted after it, so a section must be complete before the next one is added.
int EditorTable::addSection(const QString& titleKey)
{
    const int section = int(headers_.size());
    // The gap belongs to the end of the previous section, so the first section gets none.
    if (section > 0) {
        auto* footer = new QWidget;
        footer->setFixedHeight(kSectionFooterHeight);
        column_->insertWidget(column_->count() - 1, footer);
    }
    QLabel* header = makeSectionHeader(titleKey, section);
    headers_.append(header);
    column_->insertWidget(column_->count() - 1, header);
    return section;
}

// The row is only recorded here and has no parent yet. The caller must insert it in the column,
// which gives it its place and its owner.
QWidget* EditorTable::newRow()
{
    auto* row = new QWidget;
    rows_.append(row);
    return row;
}

namespace {
// A row's line of controls: each control as tall as it asks (the touch size of the stylesheet),
// the row at least a row's height, so that no control is cut by its row.
QHBoxLayout* editorRowLine(QWidget* row)
{
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 4, 16, 4);
    line->setSpacing(12);
    // The strut leaves out the 4 pixels of margin above and the 4 below, so that the row with its
    // margins comes to at least kRowHeight.
    line->addStrut(kRowHeight - 8);
    return line;
}
}

void EditorTable::addRow(QWidget* control, const QString& captionKey)
{
    QWidget* row = newRow();
    QHBoxLayout* line = editorRowLine(row);
    if (!captionKey.isEmpty()) {
        auto* caption = new QLabel(localized(captionKey), row);
        caption->setObjectName(QStringLiteral("caption"));
        caption->setMinimumWidth(160);
        line->addWidget(caption);
    }
    line->addWidget(control, 1);
    column_->insertWidget(column_->count() - 1, row);
}

void EditorTable::addRow(const QList<QWidget*>& controls)
{
    QWidget* row = newRow();
    QHBoxLayout* line = editorRowLine(row);
    // Controls of a fixed width (a stepper) keep it at their place; the others share the rest.
    for (QWidget* control : controls)
        line->addWidget(control, 1);
    column_->insertWidget(column_->count() - 1, row);
}

// Takes a caption label made by the caller, who can thus keep it and change its text later, unlike
// the caption addRow builds from a key.
void EditorTable::addLabelledRow(QLabel* caption, const QList<QWidget*>& controls)
{
    QWidget* row = newRow();
    QHBoxLayout* line = editorRowLine(row);
    // The caption as tall as the row, its text centred on the fields' text line.
    caption->setMinimumWidth(160);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(caption);
    for (QWidget* control : controls)
        line->addWidget(control, 1);
    column_->insertWidget(column_->count() - 1, row);
}

// The control's height is fixed, so the row needs no strut. With the margins, a height of 150
// gives a row of 158.
void EditorTable::addTallRow(QWidget* control, int height)
{
    control->setFixedHeight(height);
    QWidget* row = newRow();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 4, 16, 4);
    line->addWidget(control);
    column_->insertWidget(column_->count() - 1, row);
}

// Gives null for a negative index or one past the last section, so callers must check the result.
QLabel* EditorTable::header(int section) const
{
    return section >= 0 && section < headers_.size() ? headers_.at(section) : nullptr;
}

// ---- Fields ----------------------------------------------------------------------------------

bool endsEditing(const QEvent* event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    // The cast holds only because the type was checked above: a FocusOut event is a QFocusEvent.
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Takes the focus from the field being edited, so that its focus-out handling runs before the
// screen goes on, for instance to save. Focus outside the screen is left alone.
void endEditing(QWidget* screen)
{
    if (QWidget* focused = screen->focusWidget(); focused && screen->isAncestorOf(focused))
        focused->clearFocus();
}

// Turns the placeholder into a label at the field's right edge, where it stays readable once the
// field has a value. It can be called again after a new placeholder is set: the same label is then
// reused with the new text and width. Without a placeholder nothing changes.
void moveFieldPlaceholder(QLineEdit* field)
{
    if (!field || field->placeholderText().isEmpty())
        return;
    const QString text = field->placeholderText();
    field->setPlaceholderText(QString());
    QLabel* caption = fieldCaption(field);
    QFont font = caption ? caption->font() : field->font();
    font.setPixelSize(17);
    // Measured with the label's own 17 pixel font, plus 2 pixels of slack. A text 78 wide gives a
    // caption of 80 and a right text margin of 88.
    const int width = QFontMetrics(font).horizontalAdvance(text) + 2;
    if (!caption) {
        caption = new QLabel(field);
        caption->setObjectName(QStringLiteral("fieldCaption"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setStyleSheet(QStringLiteral("color: rgb(199, 199, 204);"));
        // Clicks on the caption reach the field beneath, so touching it starts editing.
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption->setFont(font);
        // Recorded so that the next call finds this label instead of stacking a second one on it.
        field->setProperty(kCaptionProperty, QVariant::fromValue<QObject*>(caption));
        new CaptionVisibility(field, caption);
        // Made on a field already shown, it shows of itself only when told to.
        caption->setVisible(!field->hasFocus());
    }
    caption->setText(text);
    caption->setFixedWidth(width);
    // The field's text stops short of its caption.
    field->setTextMargins(0, 0, width + 8, 0);
    // Placed by hand here because the event filter moves it only when the field is next resized.
    caption->setGeometry(field->width() - width - 8, 0, width, field->height());
}

// Gives null for a null field and for one whose placeholder was never moved.
QLabel* fieldCaption(const QLineEdit* field)
{
    return field ? qobject_cast<QLabel*>(field->property(kCaptionProperty).value<QObject*>()) : nullptr;
}

void acceptAmountsOnly(QLineEdit* field)
{
    // QLineEdit does not take ownership of a validator, so the field is made its parent.
    field->setValidator(new EditorAmountValidator(field));
}

void acceptQuantitiesOnly(QLineEdit* field)
{
    field->setValidator(new EditorQuantityValidator(field));
}

std::optional<double> typedNumber(const QString& text)
{
    return AmountTransform::parseNumberText(QStringView(text));
}

// Accepts digits with an optional sign and nothing else: "+12" gives 12, while "", "12.5" and "
// 12" give none.
std::optional<qint64> typedWholeNumber(const QString& text)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // A number too large for 64 bits passes the pattern but fails here, and gives none instead of
    // a wrong value.
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Pads to four digits and never cuts: 7 gives ART0007 and 12345 gives ART12345.
QString productCode(qint64 progressive)
{
    return QStringLiteral("ART") + QString::number(progressive).rightJustified(4, QLatin1Char('0'));
}

// ---- ProductCodeSource ---------------------------------------------------------------------

ProductCodeSource::ProductCodeSource(ViewController* screen)
    : QObject(screen)
    , screen_(screen)
{
}

// Asks the server for a number once and then gives the same code on every later tap, so repeated
// taps do not use up numbers. A failed request stores nothing, and the next tap asks again.
void ProductCodeSource::tap(std::function<void(const QString&)> apply)
{
    if (generatedProductCode) {
        apply(*generatedProductCode);
        return;
    }
    // A tap during a running request is dropped, and its callback is never called.
    if (pending_)
        return;
    pending_ = true;
    QPointer<ProductCodeSource> self(this);
    StateController::shared().getNextProgressive(
        QStringLiteral("ProductCode"),
        [self, apply = std::move(apply)](std::optional<qint64> number, std::optional<QString> message) {
            if (!self)
                return;
            // Cleared on failure too, otherwise one failed request would block all later taps.
            self->pending_ = false;
            if (number) {
                self->generatedProductCode = productCode(*number);
                apply(*self->generatedProductCode);
            } else if (message && self->screen_) {
                Util::showNotAllowedAlert(self->screen_, *message);
            }
        });
}

// ---- Pickers and notices -------------------------------------------------------------------

void presentPicker(ViewController* screen, const NameableList& rows, const PickerOptions& options,
                   PickerCallback callback)
{
    auto* picker = Storyboard::instantiate<PopupSelectorViewController>(QStringLiteral("Main"),
                                                                        QStringLiteral("popupSelectorViewController"));
    if (!picker || !screen)
        return;
    // The options say what is shown and the picker says what is hidden, hence the negations here
    // and on the next line.
    picker->shouldBeSearchBarHidden = !options.searchShown;
    picker->shouldBeAddButtonHidden = !options.addShown;
    picker->itemSelectedCallback = std::move(callback);
    picker->dataSource = rows;
    picker->dataSourceType = options.type;
    picker->parentItem = options.parentItem;
    picker->setTitle(options.title);
    auto* navigation = new NavigationController(picker);
    navigation->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
    screen->present(navigation, true);
}

// Sorts the reply into four cases: none at all, a refusal, a saved existing product and a saved
// new one. The first two show an alert and leave the editor open without calling close, so the
// user's entries remain.
void showSaveOutcome(ViewController* screen, const std::shared_ptr<DefaultResponse>& reply, bool wasNew,
                     std::function<void()> close)
{
    if (!reply) {
        NetworkController::showNoConnectionAlert(screen);
        return;
    }
    if (!reply->succeeded()) {
        if (reply->resultMessage)
            Util::showAlert(screen, *reply->resultMessage, Util::kAppTitle);
        else
            Util::showErrorAlert(
                screen, localized(QStringLiteral("The operation cannot be completed for the moment. Please try again later.")));
        return;
    }
    if (!wasNew) {
        close();
        return;
    }
    // Only No closes the editor. Yes has no handler, so the screen stays open with its contents as
    // the start of the duplicate.
    auto* question = new AlertController(Util::kAppTitle, localized(QStringLiteral("Do you want to duplicate this product")));
    question->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default);
    question->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, std::move(close));
    screen->present(question, true);
}

// Runs close at once when nothing changed; otherwise it runs only after Yes, and No just dismisses
// the question.
void confirmLeaving(ViewController* screen, bool changed, std::function<void()> close)
{
    if (!changed) {
        close();
        return;
    }
    auto* question = new AlertController(Util::kAppTitle,
                                         localized(QStringLiteral("Are you sure you want to cancel? All changes will be lost!")));
    question->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, std::move(close));
    question->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    screen->present(question, true);
}

// Does nothing for a null screen or one that is not inside a navigation controller.
void popEditor(ViewController* screen)
{
    if (NavigationController* navigation = screen ? screen->navigationController() : nullptr)
        navigation->popViewController(true);
}

// Makes two requests in a row, first the producer's colour group, then the colours of that group.
// The ready callback runs only when both succeed; each failure ends in an alert.
void loadProducerColors(ViewController* screen, const std::optional<QString>& producerName,
                        std::function<void(qint64, const QString&)> ready)
{
    if (!producerName) {
        Util::showRequiredFieldAlert(QStringLiteral("Producer"), screen);
        return;
    }
    // Copied because the replies come after this function has returned, when the caller's optional
    // may be gone or changed. The callback thus gets the name that was asked for.
    const QString producer = *producerName;
    QPointer<ViewController> self(screen);
    StateController::shared().getColorGroup(producer, [self, producer, ready = std::move(ready)](std::shared_ptr<ColorGroup> group) {
        if (!self)
            return;
        // A group without an id is treated like no reply, since the colours cannot be requested
        // without it.
        if (!group || !group->colorGroupId)
            return NetworkController::showNoConnectionAlert(self);
        const qint64 groupId = *group->colorGroupId;
        StateController::shared().loadColors(groupId, std::nullopt, [self, producer, groupId, ready](bool loaded) {
            // Checked again, because the screen may have closed during the second request.
            if (!self)
                return;
            if (!loaded)
                return NetworkController::showNoConnectionAlert(self);
            ready(groupId, producer);
        });
    });
}

// Text that gives no number leaves both the field and the price as they were.
void commitTypedPrice(QLineEdit* field, std::optional<double>& price)
{
    const auto number = typedNumber(field->text());
    if (!number)
        return;
    field->setText(formatPlainAmount(*number));
    // Read back from the formatted text rather than taken from the number, so that the stored
    // price is exactly the one shown.
    price = typedNumber(field->text());
}

// Text that is not a whole number leaves the earlier stock in place.
void commitTypedStock(ViewController* screen, QLineEdit* field, std::optional<qint64>& stock)
{
    const auto quantity = typedWholeNumber(field->text());
    if (!quantity)
        return;
    stock = quantity;
    // The warning does not refuse the value: the stock is already stored. A quantity equal to
    // kHighStock gives no warning.
    if (*quantity > kHighStock)
        warnOfHighStock(screen, field);
}

void installCancelButton(ViewController* screen, std::function<void()> pressed)
{
    auto* cancel = new BarButtonItem(localized(QStringLiteral("Cancel")), std::move(pressed), screen);
    cancel->setStyle(BarButtonItem::Style::Done);
    screen->navigationItem()->setLeftBarButtonItem(cancel);
}

// Calls apply only when a barcode arrives and the context still lives. An empty barcode is dropped
// without notice, so a caller that must report failure cannot learn of it here.
void requestNewBarcode(QObject* context, std::function<void(const QString&)> apply)
{
    QPointer<QObject> alive(context);
    StateController::shared().generateBarcode(1, 1, true, [alive, apply = std::move(apply)](QString barcode) {
        if (alive && !barcode.isEmpty())
            apply(barcode);
    });
}

void warnOfHighStock(ViewController* screen, QLineEdit* field)
{
    Util::showAutoDismissAlert(screen, QStringLiteral("The stock is very high!"), 2.0);
    QPointer<QLineEdit> blinking(field);
    // The blink starts half a second after the alert is shown. The field is the timer's context,
    // so the call is dropped if the field is destroyed first.
    QTimer::singleShot(500, field, [blinking] {
        if (!blinking)
            return;
        QAbstractAnimation* blink = Util::blinkLabel(blinking.data(), Qt::red, 1000);
        if (!blink)
            return;
        // The colour is reset only when the animation ends; resetting it earlier would be
        // overwritten by the running blink.
        QObject::connect(blink, &QAbstractAnimation::finished, blinking.data(), [blinking] {
            Util::resetLabelColour(blinking.data());
        });
    });
}

}
