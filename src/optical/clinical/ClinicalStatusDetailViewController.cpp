// The prescription editor: the form, its modes (glasses or contact lenses, all distances or
// one, read-only), loading the record into the header and leaving the screen.
#include "optical/clinical/ClinicalStatusDetailViewController.h"

#include "optical/clinical/ClinicalWidgets.h"
#include "optical/clinical/CustomUITextField.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/InputViews.h"
#include "platform/KeyboardNotifications.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "records/ClinicalStatus.h"
#include "records/DeviceSettings.h"
#include "records/StoreSetupRecords.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

using namespace clinical;

namespace {
// Shared by the rows of all sections. The side sections' heights elsewhere are built on it: 21 for
// the captions plus three rows of 30 make 111, and with a single row 51.
constexpr int kDetailRowHeight = 30;
constexpr int kDetailFieldWidth = 120;
constexpr int kDetailFieldPointSize = 15;
// Width of the first column. The side sections leave the same gap before their captions, which
// keeps captions above their fields.
constexpr int kDetailSideWidth = 116;
const QString kModifyPrescription = QStringLiteral("CANMODIFYPRESCRIPTION");

// The rows of a distance: captions, right eye, left eye, both eyes' PD.
const QList<Kind> kDetailRowKinds{Kind::Add, Kind::Sph, Kind::CylAx, Kind::Sdp, Kind::ACN, Kind::ACC};

// The switch has no default, so a compiler can warn when a Kind is added without a caption; a
// value outside the enumeration gives an empty text.
QString detailCaption(Kind kind)
{
    switch (kind) {
    case Kind::Add:
        return QStringLiteral("ADD");
    case Kind::Sph:
        return QStringLiteral("SPH");
    case Kind::CylAx:
        return QStringLiteral("CYL x AX");
    case Kind::Prism1:
        return QStringLiteral("PRISM 1");
    case Kind::Prism2:
        return QStringLiteral("PRISM 2");
    case Kind::BC:
        return QStringLiteral("BC");
    case Kind::Diameter:
        return QStringLiteral("DIAM");
    case Kind::Sdp:
        return QStringLiteral("DP");
    case Kind::ACN:
        return QStringLiteral("AC nat");
    case Kind::ACC:
        return QStringLiteral("AC corr");
    }
    return {};
}

QLabel* detailLabel(const QString& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    // Same minimum as the value fields, so that captions and empty filler cells keep the columns
    // in line.
    label->setMinimumWidth(kDetailFieldWidth);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

void setFixedSectionHeight(QWidget* section, int height)
{
    // setFixedHeight sets minimum and maximum together, and sectionHeight reads the maximum back.
    if (section)
        section->setFixedHeight(height);
}
}

// Only the parts that don't belong to the form are made here; the fields, tabs and sections stay
// null until viewDidLoad runs buildForm. Both records start as empty objects, so the screen can be
// built before a prescription is assigned.
ClinicalStatusDetailViewController::ClinicalStatusDetailViewController(QWidget* parent)
    : ViewController(parent)
    , originalClinicalStatus(std::make_shared<ClinicalStatus>())
    , copyClinicalStatus(std::make_shared<ClinicalStatus>())
{
    setObjectName(QStringLiteral("clinicalStatus"));
    save = new BarButtonItem(BarButtonItem::SystemItem::Save, {}, this);
    moreButton = new BarButtonItem(QString(), {}, this);
    datePicker = new DatePicker(this);
    datePicker->setObjectName(QStringLiteral("datePicker"));
    datePicker->hide();
    pickerViewSimple = new PickerView(this);
    pickerViewSimple->setObjectName(QStringLiteral("pickerViewSimple"));
    pickerViewSimple->hide();
    pickerViewDouble = new PickerView(this);
    pickerViewDouble->setObjectName(QStringLiteral("pickerViewDouble"));
    pickerViewDouble->hide();
    // The codes are what PERFORMED_BY_TYPE holds and loadHeader compares; the second texts are for
    // display. "CL" here is the client as performer, unrelated to the "CL" of PrescriptionType,
    // which selects the contact-lens section.
    performedByTypeDataSource = {{QStringLiteral("OP"), localized(QStringLiteral("Optician"))},
                                 {QStringLiteral("OM"), localized(QStringLiteral("Optometrist"))},
                                 {QStringLiteral("OC"), localized(QStringLiteral("Oculist"))},
                                 {QStringLiteral("CL"), localized(QStringLiteral("Client"))}};
}

ClinicalStatusDetailViewController::~ClinicalStatusDetailViewController() = default;

CustomUITextField* ClinicalStatusDetailViewController::valueField(Eye eye, Distance distance, Kind kind) const
{
    // Gives null for a name that isn't registered, and therefore for every name before buildForm
    // has run.
    return fields_.value(fieldName(eye, distance, kind));
}

CustomUITextField* ClinicalStatusDetailViewController::totalField(Distance distance) const
{
    return fields_.value(totalName(distance));
}

CustomUITextField* ClinicalStatusDetailViewController::field(const QString& name) const
{
    return fields_.value(name);
}

QWidget* ClinicalStatusDetailViewController::distanceRow(Distance distance, int level) const
{
    // Level 1 is the caption row, 2 the right eye, 3 the left eye and 4 the field for both eyes.
    // Levels count from 1 and the array from 0, hence the subtraction; other levels give null.
    return level >= 1 && level <= 4 ? rows_.at(std::size_t(distance)).at(std::size_t(level - 1)) : nullptr;
}

ClinicalStatusDetailViewController::HeldValues& ClinicalStatusDetailViewController::held(Eye eye, Distance distance)
{
    // Returns a reference into held_, so callers change the stored values directly. Both
    // enumerations serve as indexes and must keep counting from zero.
    return held_.at(std::size_t(eye)).at(std::size_t(distance));
}

int ClinicalStatusDetailViewController::sectionHeight(const QWidget* section) const
{
    // The maximum height is current as soon as it is fixed, whereas height() follows only when the
    // layout has run.
    return section ? section->maximumHeight() : 0;
}

// ---- The form ----------------------------------------------------------------------------------

CustomUITextField* ClinicalStatusDetailViewController::makeField(const QString& name, QWidget* parent)
{
    auto* field = new CustomUITextField(parent);
    field->setObjectName(name);
    field->setFixedHeight(kDetailRowHeight);
    field->setMinimumWidth(kDetailFieldWidth);
    // The value rows are as high as the form's rows; the header fields take the full height.
    field->setStyleSheet(QStringLiteral("min-height: 0px; padding: 0 4px;"));
    QFont font = field->font();
    font.setPointSize(kDetailFieldPointSize);
    field->setFont(font);
    // The name is the key by which valueField, totalField and field find it later, so it must be
    // unique: a second field of the same name would replace the first in the table.
    fields_.insert(name, field);
    return field;
}

QWidget* ClinicalStatusDetailViewController::buildDistanceRows(Distance distance)
{
    // Builds the four rows of one distance. Every row has the same side column followed by six
    // equally stretched cells, one for each entry of kDetailRowKinds, which is what lines the rows
    // up without a common grid.
    auto* block = new QWidget(contentView);
    block->setObjectName(QStringLiteral("view") + distanceName(distance));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (int level = 1; level <= 4; ++level) {
        auto* row = new QWidget(block);
        row->setObjectName(QStringLiteral("view%1LVL%2").arg(distanceName(distance)).arg(level));
        row->setFixedHeight(kDetailRowHeight);
        auto* grid = new QHBoxLayout(row);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        auto* side = new QLabel(row);
        side->setFixedWidth(kDetailSideWidth);
        grid->addWidget(side);
        if (level == 1) {
            side->setText(localized(distanceName(distance)));
            QFont font = side->font();
            font.setBold(true);
            side->setFont(font);
            for (Kind kind : kDetailRowKinds)
                grid->addWidget(detailLabel(detailCaption(kind), row), 1);
        } else if (level == 2 || level == 3) {
            const Eye eye = level == 2 ? Eye::Right : Eye::Left;
            side->setText(eye == Eye::Right ? QStringLiteral("OD") : QStringLiteral("OS"));
            for (Kind kind : kDetailRowKinds)
                grid->addWidget(makeField(fieldName(eye, distance, kind), row), 1);
        } else {
            side->setText(QStringLiteral("DP OO"));
            for (Kind kind : kDetailRowKinds) {
                // Only the DP column has a value for both eyes together; the five other cells get
                // empty labels so that the field stays under its column.
                if (kind == Kind::Sdp)
                    grid->addWidget(makeField(totalName(distance), row), 1);
                else
                    grid->addWidget(detailLabel(QString(), row), 1);
            }
        }
        layout->addWidget(row);
        // Kept by distance and level because showDistance hides and shows the rows one by one
        // rather than the block.
        rows_.at(std::size_t(distance)).at(std::size_t(level - 1)) = row;
    }
    return block;
}

// Builds a captioned table with one row for each distance and, within it, the given kinds for the
// right and the left eye. With two kinds that makes four fields in a row.
QWidget* ClinicalStatusDetailViewController::buildSideSection(const QString& name, const QList<Kind>& kinds)
{
    auto* section = new QWidget(contentView);
    section->setObjectName(name);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* captions = new QWidget(section);
    captions->setFixedHeight(21);
    auto* captionLayout = new QHBoxLayout(captions);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    captionLayout->setSpacing(8);
    // Stands in for the side label that the rows below have and the caption line doesn't.
    captionLayout->addSpacing(kDetailSideWidth);
    for (Eye eye : kEyes) {
        for (Kind kind : kinds)
            captionLayout->addWidget(detailLabel((eye == Eye::Right ? QStringLiteral("OD ") : QStringLiteral("OS ")) + detailCaption(kind), captions), 1);
    }
    layout->addWidget(captions);
    // The name decides which list collects the rows: "glView" fills glRows_ and any other name
    // fills clRows_.
    QList<QWidget*>& rows = name == QLatin1String("glView") ? glRows_ : clRows_;
    for (Distance distance : kDistances) {
        auto* row = new QWidget(section);
        row->setFixedHeight(kDetailRowHeight);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        auto* side = new QLabel(localized(distanceName(distance)), row);
        side->setFixedWidth(kDetailSideWidth);
        rowLayout->addWidget(side);
        for (Eye eye : kEyes) {
            for (Kind kind : kinds)
                rowLayout->addWidget(makeField(fieldName(eye, distance, kind), row), 1);
        }
        layout->addWidget(row);
        // showDistance picks a row by the number of its distance, so the rows must be appended in
        // the order of the enumeration.
        rows << row;
    }
    // Takes up any spare height, so the rows stay directly under the captions.
    layout->addStretch(1);
    return section;
}

// Runs once, from viewDidLoad, ahead of everything that touches a field. A second run would append
// further rows to glRows_ and clRows_ and break their indexing by distance.
void ClinicalStatusDetailViewController::buildForm()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    tabBar = new QTabBar(this);
    tabBar->setObjectName(QStringLiteral("tabBar"));
    tabBar->setExpanding(true);
    tabBar->setDocumentMode(true);
    tabBar->setDrawBase(false);
    tabBar->setFixedHeight(49);
    tabBar->setStyleSheet(QStringLiteral("QTabBar::tab { height: 49px; font-size: 16px; border: none;"
                                         " border-bottom: 3px solid transparent; }"
                                         "QTabBar::tab:selected { color: #007AFF; border-bottom: 3px solid #007AFF; }"));
    // The order is the tab number used throughout: 0 for all distances, 1 far, 2 intermediate, 3
    // near. selectDistanceTab and restoreTabIndex rely on it.
    for (const QString& key : {QStringLiteral("ClinicalAllDistances"), QStringLiteral("Far"), QStringLiteral("Inter"),
                               QStringLiteral("Near")})
        tabBar->addTab(localized(key));
    outer->addWidget(tabBar);

    scrollView = new QScrollArea(this);
    scrollView->setObjectName(QStringLiteral("scrollView"));
    scrollView->setWidgetResizable(true);
    scrollView->setFrameShape(QFrame::NoFrame);
    contentView = new QWidget;
    contentView->setObjectName(QStringLiteral("contentView"));
    auto* content = new QVBoxLayout(contentView);
    content->setContentsMargins(20, 12, 20, 12);
    content->setSpacing(8);

    headerView = new QWidget(contentView);
    headerView->setObjectName(QStringLiteral("headerView"));
    auto* header = new QVBoxLayout(headerView);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(2);
    auto* people = new QHBoxLayout;
    people->setSpacing(12);
    tfPerformedByType = makeField(QStringLiteral("tfPerformedByType"), headerView);
    tfPerformedByType->setPlaceholderText(QStringLiteral("PerformedByType"));
    tfPerformedByName = makeField(QStringLiteral("tfPerformedByName"), headerView);
    tfPerformedByName->setPlaceholderText(QStringLiteral("PerformedByName"));
    // The field never takes the keyboard focus, so its entry can't start from a focus event;
    // eventFilter starts it on the release of the mouse button instead.
    tfPerformedByName->setFocusPolicy(Qt::NoFocus);
    // A name longer than the field shows its start and is cut at its end, whole in the tooltip:
    // a line edit would scroll to the caret, which setting a text puts at the end.
    connect(tfPerformedByName, &QLineEdit::textChanged, tfPerformedByName, [field = tfPerformedByName.data()](const QString& name) {
        field->setCursorPosition(0);
        field->setToolTip(name);
    });
    tfExpiryDate = makeField(QStringLiteral("tfExpiryDate"), headerView);
    tfExpiryDate->setPlaceholderText(QStringLiteral("ExpiryDate"));
    for (CustomUITextField* headerField : {tfPerformedByType.data(), tfPerformedByName.data(), tfExpiryDate.data()}) {
        // makeField has put the header fields among the value fields. Taking them out leaves
        // fields_ with values and totals only, which is what the loop in viewDidLoad expects;
        // their compact style and row height are undone as well.
        fields_.remove(headerField->objectName());
        headerField->setStyleSheet(QString());
        headerField->setFixedHeight(44);
        headerField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        people->addWidget(headerField, 1);
    }
    header->addLayout(people);
    lfDistance = new QLabel(headerView);
    lfDistance->setObjectName(QStringLiteral("lfDistance"));
    lfDistance->setAlignment(Qt::AlignCenter);
    lfDistance->setFixedHeight(24);
    lfDistance->setStyleSheet(QStringLiteral("QLabel#lfDistance { border: 1px solid darkgray; font-weight: bold; }"));
    header->addWidget(lfDistance);
    header->addStretch(1);
    content->addWidget(headerView);

    for (Distance distance : kDistances)
        content->addWidget(buildDistanceRows(distance));
    glView = buildSideSection(QStringLiteral("glView"), {Kind::Prism1, Kind::Prism2});
    content->addWidget(glView);
    clView = buildSideSection(QStringLiteral("clView"), {Kind::BC, Kind::Diameter});
    content->addWidget(clView);

    footerView = new QWidget(contentView);
    footerView->setObjectName(QStringLiteral("footerView"));
    auto* footer = new QVBoxLayout(footerView);
    footer->setContentsMargins(0, 0, 0, 0);
    tvNotes = new QPlainTextEdit(footerView);
    tvNotes->setObjectName(QStringLiteral("tvNotes"));
    tvNotes->setStyleSheet(QStringLiteral("QPlainTextEdit#tvNotes { border: 1px solid darkgray; border-radius: 10px; }"));
    footer->addWidget(tvNotes);
    content->addWidget(footerView);
    content->addStretch(1);
    // Done last because a scroll area wants the widget's layout in place when it gets the widget.
    // From here on the scroll area owns contentView, which was made without a parent.
    scrollView->setWidget(contentView);
    outer->addWidget(scrollView, 1);
}

// ---- Life cycle --------------------------------------------------------------------------------

void ClinicalStatusDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    buildForm();
    // Delegates: every field ends and begins its editing here; the pickers ask this screen.
    for (CustomUITextField* valueOrTotal : std::as_const(fields_)) {
        // The filter sees the focus leave the field and passes that on to endValueEntry.
        valueOrTotal->installEventFilter(this);
        InputViews::onBeginEditing(valueOrTotal, this, [this, valueOrTotal] {
            // A refusal from beginValueEntry gives the focus back at once, so the field doesn't
            // look as if it were being edited.
            if (!beginValueEntry(valueOrTotal))
                valueOrTotal->clearFocus();
        });
    }
    for (CustomUITextField* headerField : {tfPerformedByType.data(), tfPerformedByName.data(), tfExpiryDate.data()}) {
        headerField->installEventFilter(this);
        InputViews::onBeginEditing(headerField, this, [this, headerField] {
            if (!beginValueEntry(headerField))
                headerField->clearFocus();
        });
    }
    tvNotes->installEventFilter(this);
    connect(tvNotes, &QPlainTextEdit::textChanged, this, [this] {
        // loadHeader also changes this text. Asking for the focus tells typing from loading, so
        // opening a prescription doesn't enable Save.
        if (tvNotes->hasFocus())
            enableSave();
    });
    // The click signal is used rather than the change of the current tab, so setting the tab in
    // viewWillAppear doesn't run the selection a second time. A click beside the tabs reports -1
    // and is ignored.
    connect(tabBar, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            selectDistanceTab(index);
    });
    pickerViewSimple->setDataSource(this);
    pickerViewSimple->setDelegate(this);
    pickerViewDouble->setDataSource(this);
    pickerViewDouble->setDelegate(this);
    connect(datePicker, &DatePicker::dateChanged, this, [this] { showExpiryDate(); });

    // The far additions never take touches.
    for (Eye eye : kEyes) {
        CustomUITextField* farAdd = valueField(eye, Distance::Far, Kind::Add);
        farAdd->setEnabled(false);
        farAdd->setFocusPolicy(Qt::NoFocus);
    }
    // Starts with all distances, which also gives every value field its first call of
    // resizeFieldFont and so records its normal size before any field is enlarged.
    selectDistanceTab(0);
    installBarButtons();
    applyPrescriptionTypeLayout();
    auto* cancel = new BarButtonItem(localized(QStringLiteral("Cancel")), [this] { confirmCancel(); });
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setStyle(BarButtonItem::Style::Done);
    navigationItem()->setLeftBarButtonItem(cancel);
    navigationItem()->setHidesBackButton(true);

    // Title: the customer's full name; under it his name, gender and age and the creation day.
    if (copyClinicalStatus && copyClinicalStatus->Contact) {
        setTitle(copyClinicalStatus->Contact->fullName());
        auto* titleView = new QLabel(copyClinicalStatus->Contact->nameGenderAge() + QLatin1Char('\n')
                                     + copyClinicalStatus->CreateTime.toString(QStringLiteral("dd/MM/yyyy")));
        titleView->setObjectName(QStringLiteral("titleView"));
        titleView->setAlignment(Qt::AlignCenter);
        titleView->setWordWrap(true);
        navigationItem()->setTitleView(titleView);
    }
    installHeaderFieldLabels();
    // Mouse presses on the empty part of the form arrive at the viewport; eventFilter uses them to
    // end the editing.
    scrollView->viewport()->installEventFilter(this);
    loadClinicalParameters();
    prepareNewPrescription();
    // A disabled Save stands for "nothing changed" and confirmCancel reads it that way, so it is
    // reset after the steps that fill the record. The permission comes last because it may lock
    // the whole form.
    save->setEnabled(false);
    applyPrescriptionPermission();
}

void ClinicalStatusDetailViewController::installBarButtons()
{
    // The constructor made both buttons with empty handlers; until this runs they do nothing.
    save->setHandler([this] { saveClinicalStatus(); });
    save->setObjectName(QStringLiteral("saveButton"));
    moreButton->setIcon(clinicalui::drawnIcon(QStringLiteral("more")));
    moreButton->setHandler([this] { moreButtonAlert(); });
    moreButton->setObjectName(QStringLiteral("moreButton"));
    navigationItem()->setRightBarButtonItems({moreButton, save});
}

void ClinicalStatusDetailViewController::installHeaderFieldLabels()
{
    // The placeholders hold untranslated keys up to this point. They are translated first, since
    // placeholderToSideLabel then works from the translated text; a second run would look up a
    // translation as if it were a key.
    for (CustomUITextField* headerField : {tfPerformedByName.data(), tfPerformedByType.data(), tfExpiryDate.data()}) {
        if (!headerField->placeholderText().isEmpty())
            headerField->setPlaceholderText(localized(headerField->placeholderText()));
        clinicalui::placeholderToSideLabel(headerField);
    }
}

void ClinicalStatusDetailViewController::loadClinicalParameters()
{
    StateController& state = StateController::shared();
    // Parameters already loaded are used at once, without a request.
    if (!state._clinicalParameters.isEmpty()) {
        buildPickerLists();
        return;
    }
    // The user may have left before the answer comes. The guarded pointer is null by then and the
    // answer is dropped.
    state.loadClinicalParameters([screen = QPointer(this)](bool loaded) {
        if (!screen)
            return;
        if (loaded)
            screen->buildPickerLists();
        else
            NetworkController::showNoConnectionAlert(screen);
    });
}

void ClinicalStatusDetailViewController::applyPrescriptionPermission()
{
    const QStringList permissions =
        SettingsController::shared().textList(SettingsController::Keys::loggedInUserPermissions);
    // A new prescription can be filled in by anyone who opens the screen; the permission matters
    // for existing ones only.
    readOnly_ = !isNew && !permissions.contains(kModifyPrescription);
    // The content is disabled, not the scroll area, so a read-only prescription can still be
    // scrolled.
    if (scrollView)
        scrollView->widget()->setEnabled(!readOnly_);
    if (tabBar)
        tabBar->setEnabled(!readOnly_);
    if (readOnly_ && save)
        save->setEnabled(false);
}

void ClinicalStatusDetailViewController::prepareNewPrescription()
{
    // An existing prescription keeps its own method, expiry date and performer.
    if (!isNew || !copyClinicalStatus)
        return;
    copyClinicalStatus->MeasurementMethod = QStringLiteral("T");
    // Two years from now, keeping day and month. From 29 February 2024 it gives 28 February 2026,
    // because Qt falls back to the last day of the month.
    const QDateTime expiry = Clock::now().addYears(2);
    if (expiry.isValid())
        copyClinicalStatus->ExpiryDate = expiry;
    // The answer may come after the form is in use, so the conditions are checked again inside the
    // callback and not before the call.
    StateController::shared().loadUsersAndRoles(
        std::nullopt, [screen = QPointer(this)](std::optional<QList<std::shared_ptr<UserRole>>> users) {
            if (!screen || !users || !screen->copyClinicalStatus)
                return;
            // Only a proposal: a performer chosen before the users came stays as chosen.
            if (!screen->tfPerformedByType->text().isEmpty() || !screen->tfPerformedByName->text().isEmpty())
                return;
            const auto loggedIn = DeviceSettings::loggedInUserIdText();
            if (!loggedIn)
                return;
            for (const auto& user : *users) {
                // A user without a role code can't be given a performer type and is passed over,
                // even when he is the one logged in.
                if (!user || !user->roleCode)
                    continue;
                // Qt writes a UUID in lower case and, unless told otherwise, in braces. Both texts
                // are brought to upper case without braces on this side, so that spelling alone
                // can't prevent a match.
                if (user->userId.toString(QUuid::WithoutBraces).toUpper() != loggedIn->toUpper())
                    continue;
                screen->tfPerformedByType->setText(screen->performerTypeName(*user->roleCode));
                screen->tfPerformedByName->setText(user->userName.value_or(QString()));
                screen->copyClinicalStatus->OpticianId = user->userId;
                return;
            }
        });
}

void ClinicalStatusDetailViewController::applyPrescriptionTypeLayout()
{
    // Only one side section belongs to a known type. The other is hidden and also set to height 0,
    // so that sectionHeight reports it as closed. For any other type both sections stay as they
    // were built.
    const QString type = copyClinicalStatus ? copyClinicalStatus->PrescriptionType.value_or(QString()) : QString();
    if (type == QLatin1String("GL")) {
        clView->hide();
        setFixedSectionHeight(clView, 0);
        setFixedSectionHeight(glView, 111);
    } else if (type == QLatin1String("CL")) {
        glView->hide();
        setFixedSectionHeight(glView, 0);
        setFixedSectionHeight(clView, 111);
    }
}

void ClinicalStatusDetailViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    auto& keyboard = KeyboardNotifications::shared();
    // Connected at each appearance and dropped again in viewWillDisappear; without that pairing
    // every return to the screen would add another set of handlers.
    connect(&keyboard, &KeyboardNotifications::keyboardDidShow, this, [this](const QRect& frame) {
        // The bottom margin grows by the keyboard's height, for example from 12 to 312 for a
        // keyboard of 300, so the last fields can be scrolled above it.
        contentView->layout()->setContentsMargins(20, 12, 20, 12 + frame.height());
        if (isTextViewEditing)
            scrollView->ensureWidgetVisible(footerView);
    });
    connect(&keyboard, &KeyboardNotifications::keyboardWillHide, this,
            [this] { contentView->layout()->setContentsMargins(20, 12, 20, 12); });
    restoreTabIndex();
    // This only marks the tab. The rows follow from the explicit call after it, since the tab bar
    // is connected by clicks alone.
    tabBar->setCurrentIndex(lastSelectedTabIndex);
    selectDistanceTab(lastSelectedTabIndex);
    loadHeader();
}

void ClinicalStatusDetailViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    disconnect(&KeyboardNotifications::shared(), nullptr, this, nullptr);
    // Taking the focus away sends the field or the notes through eventFilter, so a value still
    // being entered is finished and the notes are stored before the screen goes.
    endEditing();
}

void ClinicalStatusDetailViewController::restoreTabIndex()
{
    static const QHash<QString, int> tabs{{QStringLiteral("A"), 0}, {QStringLiteral("D"), 1}, {QStringLiteral("I"), 2},
                                          {QStringLiteral("N"), 3}};
    // A missing or unknown letter leaves the tab number as it was; "I", for example, leads to tab
    // 2.
    if (lastDistanceType && tabs.contains(*lastDistanceType))
        lastSelectedTabIndex = tabs.value(*lastDistanceType);
}

void ClinicalStatusDetailViewController::endEditing()
{
    // Only a focus inside this screen is cleared; one held elsewhere is left alone.
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void ClinicalStatusDetailViewController::enableSave()
{
    if (save && !readOnly_)
        save->setEnabled(true);
}

// Handles the focus and mouse events of the watched widgets. Events are passed on after use,
// except the release on the performer's name, which is consumed.
bool ClinicalStatusDetailViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollView->viewport() && event->type() == QEvent::MouseButtonPress) {
        endEditing();
        return false;
    }
    if (watched == tvNotes) {
        if (event->type() == QEvent::FocusIn) {
            isTextViewEditing = true;
        } else if (event->type() == QEvent::FocusOut) {
            isTextViewEditing = false;
            // The notes reach the record only when the text box loses the focus. An emptied box is
            // stored as no value rather than as an empty text.
            const QString notes = tvNotes->toPlainText();
            if (copyClinicalStatus)
                copyClinicalStatus->NOTES = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes);
        }
        return false;
    }
    auto* edited = qobject_cast<QLineEdit*>(watched);
    if (!edited)
        return false;
    if (edited == tfPerformedByName && event->type() == QEvent::MouseButtonRelease && !readOnly_) {
        beginValueEntry(edited);
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        // Value fields are enlarged while edited, from 15 to 20 points with the size given by
        // makeField; the header fields keep theirs.
        if (edited != tfPerformedByName && edited != tfPerformedByType && edited != tfExpiryDate)
            resizeFieldFont(edited, 5);
    } else if (event->type() == QEvent::FocusOut) {
        // Switching to another window or opening a popup also takes the focus, but the user hasn't
        // finished the entry, so it is left open in those two cases.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            endValueEntry(edited);
    }
    return false;
}

// ---- Distances ---------------------------------------------------------------------------------

void ClinicalStatusDetailViewController::showDistance(Distance distance, bool shown)
{
    for (int level = 1; level <= 4; ++level) {
        QWidget* row = distanceRow(distance, level);
        // Hidden rows are also fixed at height 0, and showing them restores the 30, so flag and
        // height have to be changed together.
        row->setVisible(shown);
        row->setFixedHeight(shown ? kDetailRowHeight : 0);
    }
    for (QList<QWidget*>* side : {&glRows_, &clRows_})
        side->at(int(distance))->setVisible(shown);
}

// Switches the form between all distances and a single one: first the label and the values, then
// the visible rows, and finally the heights and fonts. Opening, each appearance and each tab click
// all come through here.
void ClinicalStatusDetailViewController::selectDistanceTab(int tag)
{
    const QString typeText = copyClinicalStatus ? copyClinicalStatus->prescriptionTypeText() : QString();
    const QString title = tabBar ? tabBar->tabText(tag) : QString();
    switch (tag) {
    case 1:
    case 2:
    case 3: {
        const Distance distance = tag == 1 ? Distance::Far : tag == 2 ? Distance::Inter : Distance::Near;
        lfDistance->setText(typeText + QLatin1Char('-') + title);
        showValues(distance);
        // Visits every distance, so the chosen one is shown and the others are hidden in the same
        // pass.
        for (Distance other : kDistances)
            showDistance(other, other == distance);
        break;
    }
    case 0: {
        lfDistance->setText(typeText);
        showFarValues();
        showIntermediateValues();
        showNearValues();
        // Has to be set before setSectionHeights at the end, because the fonts it applies are bold
        // for anything but "A".
        lastDistanceType = QStringLiteral("A");
        for (Distance distance : kDistances) {
            bool allHidden = true;
            // isHidden tells whether a row was hidden on purpose. isVisible would also be false
            // while the screen itself isn't shown yet, as during viewDidLoad.
            for (int level = 1; level <= 4; ++level)
                allHidden = allHidden && distanceRow(distance, level)->isHidden();
            // Only a distance whose four rows are all hidden is opened again; one with some of its
            // rows showing is left as it is.
            if (allHidden)
                showDistance(distance, true);
        }
        break;
    }
    default:
        break;
    }
    if (tag >= 0 && tag <= 3) {
        for (QWidget* section : {headerView.data(), glView.data(), clView.data(), footerView.data()})
            section->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    setSectionHeights(tag);
}

void ClinicalStatusDetailViewController::setSectionHeights(int tag)
{
    // The header needs 70 for its contents, 44 for the fields, 2 between and 24 for the distance
    // label, so it fits in the smaller 72 as well.
    const bool all = tag == 0;
    setFixedSectionHeight(headerView, all ? 132 : 72);
    setFixedSectionHeight(footerView, all ? 132 : 72);
    const QString type = copyClinicalStatus ? copyClinicalStatus->PrescriptionType.value_or(QString()) : QString();
    if (type == QLatin1String("CL")) {
        // With all distances the section holds captions and three rows, 21 + 90 = 111. With one
        // distance a single row remains, 21 + 30 = 51.
        setFixedSectionHeight(clView, all ? 111 : 51);
        setFixedSectionHeight(glView, 0);
    } else if (type == QLatin1String("GL")) {
        setFixedSectionHeight(glView, all ? 111 : 51);
        setFixedSectionHeight(clView, 0);
    }
    applyDistanceFonts();
}

void ClinicalStatusDetailViewController::resizeFieldFont(QLineEdit* edited, int delta)
{
    if (!edited)
        return;
    // The size is taken from the field's own size when it was made, so that growing while
    // edited and shrinking after always come back to it.
    QFont font = edited->font();
    const QVariant base = edited->property("basePointSize");
    // The first call records the size in a property. A font set in pixels has no point size and
    // reports -1; the application's default size is taken then.
    const int size = base.isValid() ? base.toInt() : (font.pointSize() > 0 ? font.pointSize() : QFont().pointSize());
    if (!base.isValid())
        edited->setProperty("basePointSize", size);
    // With a recorded size of 15, a delta of 5 gives 20 and a delta of 0 gives 15 again, however
    // often it is called. A negative delta counts as 0, so a field never falls below its recorded
    // size.
    font.setPointSize(qMax(1, size + qMax(0, delta)));
    // An unset distance type differs from "A" too, so the text is bold until the type is known.
    font.setBold(lastDistanceType != QStringLiteral("A"));
    edited->setFont(font);
}

void ClinicalStatusDetailViewController::applyDistanceFonts()
{
    // Goes over every combination of distance, eye and kind, including those of a hidden section,
    // so a section shown later already has the right font.
    for (Distance distance : kDistances) {
        for (Eye eye : kEyes) {
            for (Kind kind : kKinds)
                resizeFieldFont(valueField(eye, distance, kind), 0);
        }
        resizeFieldFont(totalField(distance), 0);
    }
}

// ---- Header and leaving ------------------------------------------------------------------------

void ClinicalStatusDetailViewController::loadHeader()
{
    // Copies the record into the header fields, the notes and the date picker. It runs at each
    // appearance, so the header then shows what the record holds, not what was last displayed.
    if (!copyClinicalStatus)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    const QString method = status.MeasurementMethod.value_or(QString());
    // Only the first letter is kept, and an empty method becomes no value.
    lastMeasurementMethod = method.isEmpty() ? std::nullopt : std::optional<QString>(method.left(1));
    tvNotes->setPlainText(status.NOTES.value_or(QString()));
    const QString type = status.PERFORMED_BY_TYPE.value_or(QString());
    // The type decides whose name is shown: the optician for "OP" and "OM", the prescriber for
    // "OC", the customer for "CL". Without a type neither performer field is touched, so a
    // performer proposed by prepareNewPrescription stays visible.
    if (type == QLatin1String("OP") || type == QLatin1String("OM")) {
        tfPerformedByName->setText(status.Optician ? status.Optician->userName.value_or(QString()) : QString());
    } else if (type == QLatin1String("OC")) {
        tfPerformedByName->setText(status.Prescriber ? status.Prescriber->name.value_or(QString()) : QString());
    } else if (type == QLatin1String("CL")) {
        tfPerformedByName->setText(status.Contact ? status.Contact->fullName() : QString());
        // For the client the name follows from the customer, so there is nothing to choose.
        tfPerformedByName->setEnabled(false);
    }
    if (status.PERFORMED_BY_TYPE)
        tfPerformedByType->setText(performerTypeName(type));
    // An invalid expiry date gives an empty text, so the field stays blank.
    tfExpiryDate->setText(status.ExpiryDate.toString(QStringLiteral("dd/MM/yyyy")));
    datePicker->setDate(status.ExpiryDate.date(), true);
}

void ClinicalStatusDetailViewController::confirmCancel()
{
    NavigationController* navigation = navigationController();
    // An enabled Save is the sign of unsaved changes. A read-only prescription never enables it
    // and therefore closes without the question.
    if (!save || !save->isEnabled()) {
        if (navigation)
            navigation->popViewController(true);
        return;
    }
    auto* question = new AlertController(QStringLiteral("Brevan"),
                                         localized(QStringLiteral("Are you sure you want to cancel? All changes will be lost!")));
    // Screen and navigation are looked up again when the answer is given, since either may be gone
    // while the question is open.
    question->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [screen = QPointer(this)] {
        if (screen && screen->navigationController())
            screen->navigationController()->popViewController(true);
    });
    // Has no handler: the answer only closes the question, and the entries stay as they are.
    question->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    present(question, true);
}
