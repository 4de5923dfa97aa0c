/*
 * Shows the measurements as a scrolling grid of read-only fields and lets the user change one at a
 * time in a dialog. viewDidLoad builds the rows, and viewWillAppear fills in the labels and the
 * values from the shared record. A click on a field goes through eventFilter to openEntryDialog;
 * validateEntry checks the text as it changes, and Apply runs applyEntry, which formats the field
 * and lets storeGlassesData read it back into the record. Object names tie the widgets to the
 * static tables, so a name changed in one place has to change in the others.
 */
#include "optical/clinical/TechnicalDataViewController.h"

#include "optical/clinical/ClinicalWidgets.h"
#include "optical/clinical/PrescriptionValues.h"

#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "records/Formatting.h"
#include "records/NumberText.h"
#include "records/PrescriptionTexts.h"
#include "records/WorkOrderDetailGlasses.h"
#include "ui/ScreenHelpers.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using G = WorkOrderDetailGlasses;

// The row of each info action: its picture (empty for none), title and message keys.
struct TechnicalInfo
{
    const char* action;
    // Has to equal the name of a TechnicalRow: viewDidLoad compares the two to connect the button,
    // and a row without a match gets a button that does nothing when clicked.
    const char* row;
    const char* picture;
    const char* titleKey;
    const char* messageKey;
};
const QList<TechnicalInfo>& technicalInfos()
{
    // Built once, on the first call. The two lens sizes and the bridge share one picture and have
    // no message; segment height and decentralization have a message but no picture, so showInfo
    // answers those with a plain text alert.
    static const QList<TechnicalInfo> infos{
        {"lensLength_Click", "LensLengthA", "lensDimensions", "LensLenght", ""},
        {"lensHeight_Click", "LensHeightB", "lensDimensions", "LensHeight", ""},
        {"bridge_Click", "Bridge", "lensDimensions", "Bridge", ""},
        {"sdp_Click", "SDP", "SDP", "SDP", "SDPInfo"},
        {"sdpNear_Click", "SDPNear", "SDPNear", "SDPNear", "SDPNearInfo"},
        {"opticalCenterHeight_Click", "OpticalCenterHeight", "OpticalCenterHeight", "OpticalCenterHeight",
         "OpticalCenterHeightInfo"},
        {"SegmentHeight_Click", "SegmentHeight", "", "SegmentHeight", "SegmentHeightInfo"},
        {"decentralization_Click", "Decentralization", "", "Decentralization", "DecentralizationInfo"},
        {"cornealDistance_Click", "CornealDistance", "CornealDistance", "CornealDistance", "CornealDistanceInfo"},
        {"PatoscopicAngle_Click", "PantoscopicAngle", "PantoscopicAngle", "PantoscopicAngle", "PantoscopicAngleInfo"},
        {"Winding_Click", "Winding", "Winding", "Winding", "WindingInfo"},
    };
    return infos;
}

// The form's rows: heading or row name, label key, the outlets of its fields.
struct TechnicalRow
{
    const char* name;
    // Null marks a section heading. For other rows the key is only tested, since the words come
    // from setUpTexts.
    const char* labelKey;
    QList<const char*> outlets;
};

QString measureText(double value, int decimals)
{
    return fixedDecimalText(value, decimals).value_or(QString());
}

// The picture screen the info pictures open in.
class InfoPictureViewController : public ViewController
{
public:
    explicit InfoPictureViewController(const QImage& picture, const QString& name)
    {
        setObjectName(QStringLiteral("infoPicturePreview"));
        setTitle(name);
        auto* layout = new QVBoxLayout(this);
        auto* view = new QLabel(this);
        view->setObjectName(QStringLiteral("previewPicture"));
        view->setAlignment(Qt::AlignCenter);
        view->setPixmap(QPixmap::fromImage(picture));
        layout->addWidget(view);
        auto* done = new BarButtonItem(BarButtonItem::SystemItem::Done, [this] { dismiss(true); });
        done->setObjectName(QStringLiteral("doneButton"));
        navigationItem()->setRightBarButtonItem(done);
    }
};

// Draws a plain line with its caption just above the middle. For a line from (280, 240) to (450,
// 240) the midpoint is (365, 240), and the 80 by 20 text box covers x 325 to 405 and y 218 to 238.
void drawArrow(QPainter& painter, QPointF from, QPointF to, const QString& text)
{
    painter.drawLine(from, to);
    painter.drawText(QRectF((from + to) / 2 - QPointF(40, 22), QSizeF(80, 20)), Qt::AlignCenter, text);
}
}

TechnicalDataViewController::TechnicalDataViewController(QWidget* parent)
    : ViewController(parent)
    , righEye(localized(QStringLiteral("RightEye")))
    , leftEye(localized(QStringLiteral("LeftEye")))
{
    setObjectName(QStringLiteral("technicalDataViewController"));
}

TechnicalDataViewController::~TechnicalDataViewController() = default;

// The list is static, so pointers to its rows stay valid after the call. In each row exactly one
// of the two member pointers is set, and the other methods test them to choose between decimal and
// whole-number handling.
const QList<TechnicalDataViewController::Measure>& TechnicalDataViewController::measures()
{
    constexpr double big = 999.99;
    static const QList<Measure> rows{
        {"tfLensLengthARight", &G::LensLength, nullptr, "LensLenght", 0, "", 2, -big, big},
        {"tfLensHeightBRight", &G::LensHeight, nullptr, "LensHeight", 0, "", 2, -big, big},
        {"tfBridge", &G::Bridge, nullptr, "Bridge", 0, "14-24", 2, 14, 24},
        {"tfSDPRight", &G::SPDFarRight, nullptr, "SDP", 1, "20.0-40.0", 1, 20, 40},
        {"tfSDPLeft", &G::SPDFarLeft, nullptr, "SDP", 2, "20.0-40.0", 1, 20, 40},
        {"tfSDPNearRight", &G::SPDNearRight, nullptr, "SDPNear", 1, "20.0-40.0", 1, 20, 40},
        {"tfSDPNearLeft", &G::SPDNearLeft, nullptr, "SDPNear", 2, "20.0-40.0", 1, 20, 40},
        {"tfOpticalCenterHeightRight", &G::OpticalCenterHeightRight, nullptr, "OpticalCenterHeight", 1, "", 2, -big, big},
        {"tfOpticalCenterHeightLeft", &G::OpticalCenterHeightLeft, nullptr, "OpticalCenterHeight", 2, "", 2, -big, big},
        {"tfSegmentHeightRight", &G::SegmentHeightRight, nullptr, "SegmentHeight", 1, "", 2, -big, big},
        {"tfSegmentHeightLeft", &G::SegmentHeightLeft, nullptr, "SegmentHeight", 2, "", 2, -big, big},
        {"tfDecentralizationRight", &G::DecentralizationRight, nullptr, "Decentralization", 1, "", 2, -big, big},
        {"tfDecentralizationLeft", &G::DecentralizationLeft, nullptr, "Decentralization", 2, "", 2, -big, big},
        {"tfCornealDistanceRight", &G::CornealDistanceRight, nullptr, "CornealDistance", 1, "", 2, -big, big},
        {"tfCornealDistanceLeft", &G::CornealDistanceLeft, nullptr, "CornealDistance", 2, "", 2, -big, big},
        {"tfPantoscopicAngleRight", nullptr, &G::PantoscopicAngle, "PantoscopicAngle", 0, "", 0, -1000, 1000},
        {"tfWindingRight", nullptr, &G::WindingAngle, "Winding", 0, "", 0, -1000, 1000},
    };
    return rows;
}

QLineEdit* TechnicalDataViewController::field(const QString& outlet) const
{
    for (QLineEdit* measureField : fields_) {
        if (measureField->objectName() == outlet)
            return measureField;
    }
    return nullptr;
}

// Knows the section headings and the row labels; the two eye headings are not put in labels_ and
// give null.
QLabel* TechnicalDataViewController::label(const QString& outlet) const
{
    for (QLabel* rowLabel : labels_) {
        if (rowLabel->objectName() == outlet)
            return rowLabel;
    }
    return nullptr;
}

// Goes from a widget back to its rules by object name. The result points into the static list and
// may be kept; a null or unknown field gives null, which callers have to check for.
const TechnicalDataViewController::Measure* TechnicalDataViewController::measureOf(const QLineEdit* measureField) const
{
    if (!measureField)
        return nullptr;
    for (const Measure& measure : measures()) {
        if (measureField->objectName() == QLatin1String(measure.outlet))
            return &measure;
    }
    return nullptr;
}

// Creates the widgets without label texts or values, which viewWillAppear supplies. The grid has
// the info button in column 0, the label in column 1 and up to two fields in columns 2 and 3.
void TechnicalDataViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    QScrollArea* area = nullptr;
    QWidget* content = clinicalui::installScrollForm(this, area);
    scrollView = area;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // The names join this table to three others: outlets to measures(), row names to
    // technicalInfos(), and row names with the prefix lf to setUpTexts. The heading names already
    // carry that prefix.
    const QList<TechnicalRow> rows{
        {"lfCenteringData", nullptr, {}},
        {"LensLengthA", "LensLenght", {"tfLensLengthARight"}},
        {"LensHeightB", "LensHeight", {"tfLensHeightBRight"}},
        {"Bridge", "Bridge", {"tfBridge"}},
        {"SDP", "SDP", {"tfSDPRight", "tfSDPLeft"}},
        {"SDPNear", "SDPNear", {"tfSDPNearRight", "tfSDPNearLeft"}},
        {"OpticalCenterHeight", "OpticalCenterHeight", {"tfOpticalCenterHeightRight", "tfOpticalCenterHeightLeft"}},
        {"SegmentHeight", "SegmentHeight", {"tfSegmentHeightRight", "tfSegmentHeightLeft"}},
        {"Decentralization", "Decentralization", {"tfDecentralizationRight", "tfDecentralizationLeft"}},
        {"lfFrameData", nullptr, {}},
        {"CornealDistance", "CornealDistance", {"tfCornealDistanceRight", "tfCornealDistanceLeft"}},
        {"PantoscopicAngle", "PantoscopicAngle", {"tfPantoscopicAngleRight"}},
        {"Winding", "Winding", {"tfWindingRight"}},
    };
    auto* rightHeading = new QLabel(righEye, content);
    auto* leftHeading = new QLabel(leftEye, content);
    rightHeading->setObjectName(QStringLiteral("rightEyeHeading"));
    leftHeading->setObjectName(QStringLiteral("leftEyeHeading"));
    int line = 0;
    for (const TechnicalRow& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        if (!row.labelKey) {
            auto* heading = new QLabel(content);
            heading->setObjectName(name);
            QFont font = heading->font();
            font.setBold(true);
            font.setPixelSize(20);
            heading->setFont(font);
            grid->addWidget(heading, line, 0, 1, 2);
            if (line == 0) {
                grid->addWidget(rightHeading, line, 2, Qt::AlignCenter);
                grid->addWidget(leftHeading, line, 3, Qt::AlignCenter);
            }
            labels_ << heading;
            ++line;
            continue;
        }
        auto* info = new QToolButton(content);
        info->setObjectName(QStringLiteral("iv") + name);
        info->setText(QStringLiteral("i"));
        info->setFixedSize(44, 44);
        info->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid #007AFF; border-radius: 22px; color: #007AFF;"
                                           " font-weight: bold; font-size: 18px; }"));
        for (const TechnicalInfo& entry : technicalInfos()) {
            if (name == QLatin1String(entry.row)) {
                const QString action = QString::fromLatin1(entry.action);
                connect(info, &QToolButton::clicked, this, [this, action] { showInfo(action); });
            }
        }
        grid->addWidget(info, line, 0);
        auto* rowLabel = new QLabel(content);
        rowLabel->setObjectName(QStringLiteral("lf") + name);
        labels_ << rowLabel;
        grid->addWidget(rowLabel, line, 1);
        int column = 2;
        for (const char* outlet : row.outlets) {
            auto* measureField = new QLineEdit(content);
            measureField->setObjectName(QString::fromLatin1(outlet));
            measureField->setFixedHeight(44);
            measureField->setMinimumWidth(200);
            // Read-only and without focus, the field cannot be typed into, so the user's new
            // values come through the dialog and its range check.
            measureField->setReadOnly(true);
            measureField->setAlignment(Qt::AlignCenter);
            measureField->setFocusPolicy(Qt::NoFocus);
            measureField->installEventFilter(this);
            fields_ << measureField;
            grid->addWidget(measureField, line, column++);
        }
        ++line;
    }
    grid->setRowStretch(line, 1);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 1);
    for (QLineEdit* measureField : fields_) {
        const Measure* measure = measureOf(measureField);
        // Degrees for a Measure with an angle member, millimetres for the rest, including a field
        // without a Measure. The unit is set before placeholderToSideLabel is called, because that
        // helper receives nothing but the field.
        measureField->setPlaceholderText(measure && measure->angle ? angleUnitOfMeasure : milimetricUnitOfMeasure);
        clinicalui::placeholderToSideLabel(measureField);
    }
}

// Labels and values are refilled at each appearance, so a record set or changed while the tab was
// out of sight is shown on return.
void TechnicalDataViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    setUpTexts();
    showGlassesData();
}

// Reacts to the release of a mouse button, not the press, and consumes it so that the line edit
// does not handle it as well. Other events go on to the watched object.
bool TechnicalDataViewController::eventFilter(QObject* watched, QEvent* event)
{
    auto* measureField = qobject_cast<QLineEdit*>(watched);
    if (measureField && fields_.contains(measureField) && event->type() == QEvent::MouseButtonRelease) {
        openEntryDialog(measureField);
        return true;
    }
    return false;
}

// Pairs a label's object name with its text. The suffixes (A) and (B) match the letters that
// infoPicture draws on the lens dimensions. A name with no label is passed over.
void TechnicalDataViewController::setUpTexts()
{
    const QList<QPair<QString, QString>> texts{
        {QStringLiteral("lfCenteringData"), localized(QStringLiteral("CenteringData"))},
        {QStringLiteral("lfLensLengthA"), localized(QStringLiteral("LensLenght")) + QStringLiteral(" (A)")},
        {QStringLiteral("lfLensHeightB"), localized(QStringLiteral("LensHeight")) + QStringLiteral(" (B)")},
        {QStringLiteral("lfBridge"), localized(QStringLiteral("Bridge"))},
        {QStringLiteral("lfSDP"), localized(QStringLiteral("SDP"))},
        {QStringLiteral("lfSDPNear"), localized(QStringLiteral("SDPNear"))},
        {QStringLiteral("lfOpticalCenterHeight"), localized(QStringLiteral("OpticalCenterHeight"))},
        {QStringLiteral("lfSegmentHeight"), localized(QStringLiteral("SegmentHeight"))},
        {QStringLiteral("lfDecentralization"), localized(QStringLiteral("Decentralization"))},
        {QStringLiteral("lfFrameData"), localized(QStringLiteral("FrameData"))},
        {QStringLiteral("lfCornealDistance"), localized(QStringLiteral("CornealDistance"))},
        {QStringLiteral("lfPantoscopicAngle"), localized(QStringLiteral("PantoscopicAngle"))},
        {QStringLiteral("lfWinding"), localized(QStringLiteral("Winding"))},
    };
    for (const auto& text : texts) {
        if (QLabel* rowLabel = label(text.first))
            rowLabel->setText(text.second);
    }
}

void TechnicalDataViewController::showGlassesData()
{
    if (!orderDetailGlasses)
        return;
    for (const Measure& measure : measures()) {
        QLineEdit* measureField = field(QString::fromLatin1(measure.outlet));
        if (!measureField)
            continue;
        // The member pointer is tested before it is applied, because applying a null one is
        // undefined. The second test asks whether a value is present, not whether it differs from
        // zero, so a stored 0 is shown.
        if (measure.length && (*orderDetailGlasses).*measure.length)
            measureField->setText(measureText(*((*orderDetailGlasses).*measure.length), measure.decimals));
        else if (measure.angle && (*orderDetailGlasses).*measure.angle)
            measureField->setText(QString::number(*((*orderDetailGlasses).*measure.angle)));
    }
}

// Adds the eye's name where the row has one: tfSDPLeft has eye 2 and gives the SDP title, a space
// and leftEye, while tfBridge has eye 0 and gives the title alone.
QString TechnicalDataViewController::dialogTitle(const Measure& measure) const
{
    const QString title = localized(QString::fromLatin1(measure.titleKey));
    if (measure.eye == 1)
        return title + QLatin1Char(' ') + righEye;
    if (measure.eye == 2)
        return title + QLatin1Char(' ') + leftEye;
    return title;
}

// validateEntry depends on two members set here: textEditing tells it which Measure applies, and
// alert which dialog's button to switch. Both are guarded pointers and turn null if their widget
// is destroyed.
void TechnicalDataViewController::openEntryDialog(QLineEdit* measureField)
{
    if (!measureField)
        return;
    textEditing = measureField;
    const Measure* measure = measureOf(measureField);
    auto* dialog = new AlertController(measure ? dialogTitle(*measure) : QString(), QString());
    alert = dialog;
    const QString hint = measure ? QString::fromLatin1(measure->rangeHint) : QString();
    dialog->addTextField([this, measureField, hint](AlertTextField* input) {
        // The current text is filled in before the change handler is attached, so filling it in
        // does not itself run the check.
        input->setText(measureField->text());
        input->setKeyboardKind(AlertTextField::KeyboardKind::Decimal);
        input->onTextChanged([this, input = QPointer<AlertTextField>(input)](const QString&) {
            if (input)
                validateEntry(input);
        });
        clinicalui::rangeSideLabel(input, hint);
    });
    // If the field is destroyed while the dialog is open, the guarded pointer gives applyEntry
    // null, on which it returns.
    QPointer<QLineEdit> target = measureField;
    // Apply has to be the first action added, because validateEntry enables and disables
    // actions().first(). With Cancel in front, an out-of-range entry would lock Cancel and leave
    // Apply usable.
    dialog->addAction(localized(QStringLiteral("Apply")), AlertAction::Style::Default, [this, dialog = QPointer(dialog), target] {
        std::optional<QString> text;
        if (dialog && !dialog->textFields().isEmpty())
            text = dialog->textFields().first()->text();
        applyEntry(text, target);
    });
    dialog->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(dialog, true, [dialog = QPointer(dialog)] {
        if (dialog && !dialog->textFields().isEmpty())
            dialog->textFields().first()->selectAll();
    });
}

// Both bounds are inclusive. For Bridge, with 14 to 24, typing 18 passes through 1, which disables
// Apply, and then 18, which enables it again; 24 is accepted and 24.01 is not. Text that is not a
// readable number disables Apply too.
void TechnicalDataViewController::validateEntry(QLineEdit* dialogField)
{
    if (!dialogField || dialogField->text().isEmpty() || !alert || alert->actions().isEmpty())
        return;
    const Measure* measure = measureOf(textEditing);
    if (!measure)
        return;
    std::optional<double> value;
    if (measure->angle) {
        if (const auto whole = clinical::readWhole(dialogField->text()))
            value = double(*whole);
    } else {
        const QString limited = limitDecimals(dialogField->text(), measure->decimals);
        // The text is replaced only if limiting changed it: setText moves the cursor to the end,
        // and an unconditional call could set off the change handler again and again.
        if (limited != dialogField->text())
            dialogField->setText(limited);
        value = prescription::readDecimal(dialogField->text());
    }
    alert->actions().first()->setEnabled(value && *value >= measure->low && *value <= measure->high);
}

// Turns the entered text into the field's text and then into the record's value. An absent text
// counts as an empty one, and a field without a Measure is formatted but not stored.
void TechnicalDataViewController::applyEntry(const std::optional<QString>& text, QLineEdit* measureField)
{
    if (!measureField)
        return;
    const Measure* measure = measureOf(measureField);
    if (!text || text->isEmpty()) {
        measureField->clear();
        // An emptied measurement is no measurement: the record forgets it too.
        if (measure && orderDetailGlasses) {
            if (measure->length)
                ((*orderDetailGlasses).*measure->length).reset();
            else if (measure->angle)
                ((*orderDetailGlasses).*measure->angle).reset();
        }
        return;
    }
    if (measure && measure->angle) {
        const auto whole = clinical::readWhole(*text);
        measureField->setText(whole ? QString::number(*whole) : QString());
    } else {
        const auto value = prescription::readDecimal(*text);
        // One decimal for the SDP and SDPNear fields, two for the other lengths and for a field
        // without a Measure.
        measureField->setText(value ? measureText(*value, measure && measure->decimals == 1 ? 1 : 2) : QString());
    }
    // Has to follow the setText calls above, because storeGlassesData takes the value from the
    // field.
    if (measure)
        storeGlassesData(*measure);
}

// Parses the field's text again, so the record receives the value as formatted for display, not
// the text as typed.
void TechnicalDataViewController::storeGlassesData(const Measure& measure)
{
    // Only the measurement applied: the others keep the record's values, which their fields
    // show rounded (a semi-PD of 31.75 shows 31.8).
    const QLineEdit* measureField = field(QString::fromLatin1(measure.outlet));
    if (!orderDetailGlasses || !measureField)
        return;
    if (measure.angle) {
        // Repeats the limit of the angle rows, -1000 to 1000, because applyEntry is public and can
        // be given text that no dialog has checked. A larger number leaves the record unchanged.
        if (const auto whole = clinical::readWhole(measureField->text()); whole && qAbs(*whole) <= 1000)
            (*orderDetailGlasses).*measure.angle = *whole;
    } else if (const auto value = prescription::readDecimal(measureField->text())) {
        (*orderDetailGlasses).*measure.length = *value;
    }
}

// An unknown action name does nothing. The keys go to showInfoPicture unlocalized, so that it can
// recognize an empty message key.
void TechnicalDataViewController::showInfo(const QString& action)
{
    for (const TechnicalInfo& entry : technicalInfos()) {
        if (action != QLatin1String(entry.action))
            continue;
        const QString titleKey = QString::fromLatin1(entry.titleKey);
        const QString messageKey = QString::fromLatin1(entry.messageKey);
        if (QString::fromLatin1(entry.picture).isEmpty())
            Util::showAlert(localized(titleKey), localized(messageKey), this);
        else
            showInfoPicture(QString::fromLatin1(entry.picture), titleKey, messageKey);
        return;
    }
}

// Puts the picture into an alert as an action, so that choosing it opens the full-size view.
// Without an image no dialog appears.
void TechnicalDataViewController::showInfoPicture(const QString& picture, const QString& titleKey, const QString& messageKey)
{
    const QImage image = infoPicture(picture);
    if (image.isNull())
        return;
    const int width = 245;
    // Scales the height by the same factor as the width. The drawn pictures are 490 by 300, so
    // 245.0 / 490 is 0.5 and the height 150; with a whole-number 245 the division would give 0.
    const int height = int(245.0 / image.width() * image.height());
    auto* dialog = new AlertController(localized(titleKey), messageKey.isEmpty() ? QString() : localized(messageKey));
    AlertAction* pictureAction = dialog->addAction(QString(), AlertAction::Style::Default,
                                                   [this, picture] { openBundledFile(picture, QStringLiteral("jpg")); });
    pictureAction->setImage(image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    dialog->addAction(QStringLiteral("OK"), AlertAction::Style::Default);
    present(dialog, true);
}

// Only jpg is looked up; another extension, or a name infoPicture does not know, ends in the
// alert. The NavigationController supplies the bar that holds the Done button.
void TechnicalDataViewController::openBundledFile(const QString& name, const QString& extension)
{
    const QImage picture = extension == QLatin1String("jpg") ? infoPicture(name) : QImage();
    if (picture.isNull()) {
        Util::showAlert(Util::kAppTitle, QStringLiteral("Could not load ") + name + QLatin1Char('.') + extension, this);
        return;
    }
    auto* preview = new InfoPictureViewController(picture, name + QLatin1Char('.') + extension);
    present(new NavigationController(preview), true);
}

QImage TechnicalDataViewController::infoPicture(const QString& name)
{
    const QString bundled = QStringLiteral(":/bundle/") + name + QStringLiteral(".jpg");
    if (QFile::exists(bundled))
        return QImage(bundled);
    static const QStringList drawn{QStringLiteral("lensDimensions"), QStringLiteral("SDP"), QStringLiteral("SDPNear"),
                                   QStringLiteral("OpticalCenterHeight"), QStringLiteral("CornealDistance"),
                                   QStringLiteral("PantoscopicAngle"), QStringLiteral("Winding")};
    // The list guards the last branch below, which draws a side view for whatever name is left. A
    // name added to the list therefore needs its own branch unless that view suits it.
    if (!drawn.contains(name))
        return {};
    QImage image(490, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen frame(QColor(40, 40, 40), 4);
    QPen measure(QColor(0, 122, 255), 3);
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    // The two lenses mirror each other about x = 245: they span x 40 to 210 and 280 to 450,
    // leaving a gap of 70 for the bridge.
    const QRectF left(40, 90, 170, 130);
    const QRectF right(280, 90, 170, 130);
    // Leaves the painter with the frame pen, so each branch that calls it sets the measure pen
    // afterwards.
    auto drawFrame = [&] {
        painter.setPen(frame);
        painter.drawRoundedRect(left, 40, 40);
        painter.drawRoundedRect(right, 40, 40);
        // Qt counts arc angles in sixteenths of a degree: 180 * 16 is the upper half of the
        // ellipse that spans the gap from x 210 to 280.
        painter.drawArc(QRectF(210, 110, 70, 40), 0, 180 * 16);
    };
    if (name == QLatin1String("lensDimensions")) {
        drawFrame();
        painter.setPen(measure);
        drawArrow(painter, QPointF(280, 240), QPointF(450, 240), QStringLiteral("A"));
        drawArrow(painter, QPointF(465, 90), QPointF(465, 220), QStringLiteral("B"));
        drawArrow(painter, QPointF(210, 70), QPointF(280, 70), QStringLiteral("DBL"));
    } else if (name == QLatin1String("SDP") || name == QLatin1String("SDPNear")) {
        drawFrame();
        painter.setPen(measure);
        // 125 is the middle of the left lens, 40 + 170 / 2. The near picture moves each eye 10
        // towards the centre line: 135 on the left and 490 - 135 = 355 on the right, against 365
        // for SDP.
        const double eye = name == QLatin1String("SDP") ? 125 : 135;
        painter.drawLine(QPointF(245, 40), QPointF(245, 270));
        drawArrow(painter, QPointF(eye, 155), QPointF(245, 155), QStringLiteral("OD"));
        drawArrow(painter, QPointF(245, 185), QPointF(490 - eye, 185), QStringLiteral("OS"));
    } else if (name == QLatin1String("OpticalCenterHeight")) {
        drawFrame();
        painter.setPen(measure);
        drawArrow(painter, QPointF(125, 150), QPointF(125, 220), QStringLiteral("H"));
        painter.drawEllipse(QPointF(125, 150), 6, 6);
    } else {
        // Side views: the eye, the lens and the angle or distance between them.
        painter.setPen(frame);
        painter.drawEllipse(QPointF(130, 150), 70, 70);
        painter.drawLine(QPointF(300, 60), name == QLatin1String("PantoscopicAngle") ? QPointF(330, 240) : QPointF(300, 240));
        painter.setPen(measure);
        if (name == QLatin1String("CornealDistance"))
            drawArrow(painter, QPointF(200, 150), QPointF(300, 150), QStringLiteral("mm"));
        else {
            // Starts at 60 degrees and sweeps 30 counter-clockwise to 90. PantoscopicAngle and
            // Winding share this arc.
            painter.drawArc(QRectF(260, 120, 110, 110), 60 * 16, 30 * 16);
            painter.drawText(QPointF(360, 150), QStringLiteral("°"));
        }
    }
    return image;
}
