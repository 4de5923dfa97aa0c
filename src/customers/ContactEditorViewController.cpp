// The customer editors' form: building it, loading, the consents, Cancel, the country picker,
// the typing rules and the keyboard.
#include "customers/ContactEditorViewController.h"

#include "customers/ContactFieldValidators.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/InputViews.h"
#include "platform/KeyboardNotifications.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Switch.h"
#include "platform/Toolbar.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScreenHelpers.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Builds the scrolling customer form, fills it from a contact record and writes consents, country,
// notes and times back to it. viewDidLoad makes the shared fields, lets buildForm place them, then
// wires signals, event filters and bar buttons. The Save button's enabled state doubles as the
// mark of unsaved changes: edits switch it on and Cancel reads it. Countries come from
// StateController and feed the picker. Keyboard notifications, connected between appearing and
// disappearing, enlarge the form's bottom margin so that its end can be scrolled into view.
constexpr int kEditorFormWidth = 900;
constexpr int kEditorBottomMargin = 24;
constexpr int kEditorNotesHeight = 120;

// The selectors depend on names set elsewhere: the editorCard, editorHeader and editorFieldLabel
// properties from addSection, the object name given to the content widget in viewDidLoad and that
// of the notes box. Renaming one without the other silently loses the styling.
const QString kEditorStyle = QStringLiteral(
    "#contactEditorContent { background-color: #F2F2F7; }"
    "QWidget[editorCard=\"true\"] { background-color: white; border-radius: 10px; }"
    "QLabel[editorHeader=\"true\"] { color: #6D6D72; font-size: 13px; padding: 18px 16px 6px 16px; }"
    "QLabel[editorFieldLabel=\"true\"] { color: #6D6D72; font-size: 13px; }"
    "QPlainTextEdit#notes { border: 1px solid black; border-radius: 0; }");
}

// The picker is made here, before the view loads, and stays hidden until showPickerPanel moves it
// into an input panel and shows it.
ContactEditorViewController::ContactEditorViewController(QWidget* parent)
    : ViewController(parent)
    , countryPicker(new PickerView(this))
{
    countryPicker->setObjectName(QStringLiteral("countryPicker"));
    countryPicker->hide();
}

ContactEditorViewController::~ContactEditorViewController()
{
    setPlaceIndicator(false);
}

// Keeps the same object in two forms, as a QObject and as the delegate interface. The cast gives
// null when the object is null or does not implement the interface, so users of delegate have to
// check it.
void ContactEditorViewController::setDelegateObject(QObject* object)
{
    delegateObject_ = object;
    delegate = dynamic_cast<EditViewControllerDelegate*>(object);
}

// No separate flag is kept: an enabled Save button is the record of a change. Before viewDidLoad
// has made the button the answer is false.
bool ContactEditorViewController::hasUnsavedChanges() const
{
    return save && save->isEnabled();
}

// Does not return null. Without loaded settings the caller gets a default-constructed record, so
// the requirement checks below can read its fields directly.
std::shared_ptr<StoreSetup_Result> ContactEditorViewController::storeSetup() const
{
    std::shared_ptr<StoreSetup_Result> setup = SettingsController::shared().storeSetupSettings();
    return setup ? setup : std::make_shared<StoreSetup_Result>();
}

// Only the exact value "N" lets the consents be signed here. With anything else viewDidLoad
// disables the switches and validateConsents passes without looking at them.
bool ContactEditorViewController::isPrivacySignedInEditor() const
{
    return storeSetup()->privacySignedExternally == QLatin1String("N");
}

// Does nothing until viewDidLoad has made the button, so handlers may call it at any time. Nothing
// in these methods switches Save off again once it is on.
void ContactEditorViewController::enableSave()
{
    if (save)
        save->setEnabled(true);
}

void ContactEditorViewController::showBrevanAlert(const QString& message)
{
    Util::showAlert(this, message, Util::kAppTitle);
}

// ---- Life cycle --------------------------------------------------------------------------------

void ContactEditorViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The screen edits its caller's customer; without one it makes a new one rather than fail.
    if (!contact) {
        contact = std::make_shared<Contact>();
        isNew = true;
    }

    // The scroll view resizes its content to its own width, and with the horizontal bar off the
    // form scrolls only up and down.
    scrollView = new QScrollArea(this);
    scrollView->setObjectName(QStringLiteral("scrollView"));
    scrollView->setWidgetResizable(true);
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollView);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("contactEditorContent"));
    content->setStyleSheet(kEditorStyle);
    auto* column = new QWidget(content);
    column->setMaximumWidth(kEditorFormWidth);
    // Kept as a member because the keyboard handlers change this layout's bottom margin later.
    content_ = new QVBoxLayout(content);
    content_->setContentsMargins(20, 8, 20, kEditorBottomMargin);
    content_->setSizeConstraint(QLayout::SetMinimumSize);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    // The stretch of 100 against 1 on either side gives the column nearly all the width until it
    // reaches its maximum of 900. On a wider screen the remainder goes to the two sides and the
    // column stays centred.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    content_->addLayout(centre);
    content_->addStretch(1);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The fields must exist before buildForm, which puts them into sections.
    makeCommonFields();
    buildForm(rows);
    scrollView->setWidget(content);
    // A tap anywhere on the form ends the editing.
    content->installEventFilter(this);
    column->installEventFilter(this);

    // Every field gets the same wiring here. The list may hold null entries, which are skipped.
    for (QLineEdit* field : textFields()) {
        if (!field)
            continue;
        field->installEventFilter(this);
        connect(field, &QLineEdit::returnPressed, this, &ContactEditorViewController::dismissKeyboard);
        // textEdited reports the user's typing but not setText, so filling the fields from the
        // record does not enable Save.
        connect(field, &QLineEdit::textEdited, this, [this, field] {
            if (typingEnablesSave(field))
                enableSave();
        });
        // A tapped field acts as a button. It takes neither typing nor focus, and eventFilter
        // turns the release of the mouse on it into a fieldTapped call.
        if (isTappedField(field)) {
            field->setReadOnly(true);
            field->setFocusPolicy(Qt::NoFocus);
            field->setCursor(Qt::PointingHandCursor);
        }
    }
    notes->installEventFilter(this);
    connect(authMarketingAnalysis, &Switch::valueChanged, this, &ContactEditorViewController::AuthMarketingAnalysisValueChanged);
    connect(authSensitiveData, &Switch::valueChanged, this, &ContactEditorViewController::AuthSensitiveDataValueChanged);
    connect(authThirdPartyAnalysis, &Switch::valueChanged, this,
            &ContactEditorViewController::AuthThirdPartyAnalisysValueChanged);
    countryPicker->setDataSource(this);
    countryPicker->setDelegate(this);
    // The panel is built each time editing of the country begins, so it shows the names loaded by
    // then.
    InputViews::onBeginEditing(country, this, [this] { showCountryPicker(country); });

    setTitle(localized(isNew ? QStringLiteral("New") : QStringLiteral("Edit")));
    save = new BarButtonItem(BarButtonItem::SystemItem::Save, [this] { validateData(); }, this);
    save->setObjectName(QStringLiteral("save"));
    // Save starts disabled because nothing has been changed yet, which also lets Cancel leave
    // without asking.
    save->setEnabled(false);
    navigationItem()->setRightBarButtonItem(save);

    fillFormFromContact();
    prepareFidelityCardTypes();
    connect(btRegisterFidelity, &QPushButton::clicked, this, &ContactEditorViewController::btRegisterFidelity_Click);

    btRegisterFidelity->setStyleSheet(
        QStringLiteral("QPushButton { background-color: white; color: #007AFF; border: 0.5px solid #007AFF; border-radius: 10px; }"));
    auto* cancel = new BarButtonItem(localized(QStringLiteral("Cancel")), [this] { backButtonPressed(); }, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setStyle(BarButtonItem::Style::Done);
    navigationItem()->setLeftBarButtonItem(cancel);

    // Consents signed on the separate form are only shown here.
    if (!isPrivacySignedInEditor()) {
        // A disabled switch keeps its state, and applyConsentsNotesAndTimes still reads it when
        // the record is written.
        for (Switch* control : {authMarketingNotification.data(), authMarketingAnalysis.data(), authSensitiveData.data(),
                                authThirdPartyAnalysis.data()})
            control->setEnabled(false);
    }
}

void ContactEditorViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The connections are kept so that viewWillDisappear can end exactly these two. Without that,
    // each return to the screen would add another pair and the handlers would run several times
    // for one notification.
    keyboardShown_ = connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardDidShow, this,
                             &ContactEditorViewController::keyboardDidShowWithNotification);
    keyboardHidden_ = connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardWillHide, this,
                              &ContactEditorViewController::keyboardWillHideWithNotification);
    // Loading on each appearance gives a further attempt when the countries could not be had the
    // time before.
    loadCountryNames();
    loadContactClusters();
}

void ContactEditorViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    disconnect(keyboardShown_);
    disconnect(keyboardHidden_);
}

// Serves three kinds of watched object: the text fields, the notes box, and the content widget
// with its column. Only the tap on a tapped field is consumed; all other events go on to the base
// class and then to the widget itself.
bool ContactEditorViewController::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && textFields().contains(field)) {
        if (isTappedField(field)) {
            // A filter sees events before the widget can ignore them for being disabled, so the
            // enabled state is tested here.
            if (event->type() == QEvent::MouseButtonRelease && field->isEnabled()) {
                // Ending the current edit first lets the field being left run its end-of-editing
                // step before the tap is handled.
                dismissKeyboard();
                fieldTapped(field);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Losing focus to another window or to a popup such as a context menu is not the end
            // of the edit, since focus comes back to the field afterwards.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                textFieldDidEndEditing(field);
        }
    } else if (watched == notes) {
        // Entering the notes counts as a change even before a character is typed. The flag tells
        // keyboardDidShowWithNotification to scroll the notes into view.
        if (event->type() == QEvent::FocusIn) {
            enableSave();
            isTextViewEditing = true;
        } else if (event->type() == QEvent::FocusOut) {
            isTextViewEditing = false;
        }
    } else if (event->type() == QEvent::MouseButtonPress && scrollView && watched != notes
               && (watched == scrollView->widget() || watched->parent() == scrollView->widget())) {
        // The content widget is matched itself and the column as its child. A press there takes
        // the focus away but is not consumed.
        dismissKeyboard();
    }
    return ViewController::eventFilter(watched, event);
}

// ---- Building the form ---------------------------------------------------------------------------

QLineEdit* ContactEditorViewController::makeField(const QString& objectName, const QString& placeholderKey)
{
    // The screen is only the first parent; addSection moves the field into its cell. An empty
    // placeholder key leaves the field without a placeholder.
    auto* field = new QLineEdit(this);
    field->setObjectName(objectName);
    if (!placeholderKey.isEmpty())
        field->setPlaceholderText(localized(placeholderKey));
    return field;
}

QPushButton* ContactEditorViewController::makeButton(const QString& objectName, const QString& titleKey)
{
    auto* button = new QPushButton(localized(titleKey), this);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Adds a heading and a white card with a two-column grid below it. Each cell pairs a localization
// key with a widget, and an empty key means no label above it. The widgets are moved into the new
// cells, which own them from then on.
void ContactEditorViewController::addSection(QVBoxLayout* column, const QString& titleKey,
                                             const QList<QList<QPair<QString, QWidget*>>>& rows)
{
    auto* header = new QLabel(localized(titleKey).toUpper());
    // Style sheet rules on a property are matched when the widget is polished, so the property is
    // set before the label joins the styled form.
    header->setProperty("editorHeader", true);
    auto* card = new QWidget;
    card->setProperty("editorCard", true);
    // Makes Qt paint the style sheet's background on this plain QWidget, so the card's white
    // rounded shape appears.
    card->setAttribute(Qt::WA_StyledBackground, true);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(16, 12, 16, 14);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (const auto& row : rows) {
        for (qsizetype cell = 0; cell < row.size(); ++cell) {
            auto* box = new QWidget(card);
            auto* stack = new QVBoxLayout(box);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(4);
            if (!row.at(cell).first.isEmpty()) {
                auto* label = new QLabel(localized(row.at(cell).first), box);
                label->setProperty("editorFieldLabel", true);
                stack->addWidget(label);
            }
            row.at(cell).second->setParent(box);
            stack->addWidget(row.at(cell).second);
            grid->addWidget(box, line, int(cell), 1, row.size() == 1 ? 2 : 1);
        }
        ++line;
    }
    column->addWidget(header);
    column->addWidget(card);
}

// The returned row has no parent yet; addSection gives it one. The label takes the spare width and
// wraps, which keeps the switch at the right edge.
QWidget* ContactEditorViewController::consentRow(QLabel* label, Switch* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    label->setParent(row);
    label->setWordWrap(true);
    control->setParent(row);
    layout->addWidget(label, 1);
    layout->addWidget(control);
    return row;
}

// Creates the widgets without placing them. Every one is parented to the screen at first and moves
// once a section helper lays it out.
void ContactEditorViewController::makeCommonFields()
{
    firstName = makeField(QStringLiteral("firstName"));
    lastName = makeField(QStringLiteral("lastName"));
    city = makeField(QStringLiteral("city"));
    mobile = makeField(QStringLiteral("mobile"));
    mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    email = makeField(QStringLiteral("email"));
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    fiscalCode = makeField(QStringLiteral("fiscalCode"));
    // The field is passed as the validator's parent, so the validator is destroyed together with
    // it.
    fiscalCode->setValidator(new UpperCaseValidator(fiscalCode));
    streetName = makeField(QStringLiteral("streetName"));
    postalCode = makeField(QStringLiteral("postalCode"));
    streetNo = makeField(QStringLiteral("streetNo"));
    region = makeField(QStringLiteral("region"));
    // The region takes at most two characters.
    region->setValidator(new MaximumLengthValidator(2, region));
    country = makeField(QStringLiteral("country"));
    // The picker under it is its only keyboard.
    country->setReadOnly(true);
    // Unlike the tapped fields, this one keeps its focus policy: it needs to begin editing for the
    // picker to be brought up.
    country->setCursor(Qt::PointingHandCursor);

    const auto makeSwitch = [this](const char* name) {
        auto* control = new Switch(this);
        control->setObjectName(QLatin1String(name));
        return control;
    };
    const auto makeLabel = [this](const char* name, const char* key) {
        auto* label = new QLabel(localized(QLatin1String(key)), this);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    authMarketingNotification = makeSwitch("authMarketingNotification");
    authMarketingAnalysis = makeSwitch("authMarketingAnalysis");
    authSensitiveData = makeSwitch("authSensitiveData");
    authThirdPartyAnalysis = makeSwitch("authThirdPartyAnalysis");
    authMarketingNotificationLabel = makeLabel("authMarketingNotificationLabel", "Marketing notification");
    authThirdPartyAnalysisLabel = makeLabel("authThirdPartyAnalysisLabel", "ThirdPartyAnalysis");

    notes = new QPlainTextEdit(this);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setFixedHeight(kEditorNotesHeight);
    tfFidelityCardType = makeField(QStringLiteral("tfFidelityCardType"));
    // The card type and barcode fields only display values here; disabled, they take no typing.
    tfFidelityCardType->setEnabled(false);
    tfFidelityBarcode = makeField(QStringLiteral("tfFidelityBarcode"));
    tfFidelityBarcode->setEnabled(false);
    btRegisterFidelity = makeButton(QStringLiteral("btRegisterFidelity"), QStringLiteral("RegisterFidelityCard"));
}

// The search button has no label and stands alone in its row, so it stretches across the card. The
// fields used here come from makeCommonFields, which has to run first.
void ContactEditorViewController::addAddressSection(QVBoxLayout* column, QPushButton* searchButton)
{
    addSection(column, QStringLiteral("Address"),
               {{{QString(), searchButton}},
                {{QStringLiteral("StreetName"), streetName}, {QStringLiteral("StreetNumber"), streetNo}},
                {{QStringLiteral("PostalCode"), postalCode}, {QStringLiteral("City"), city}},
                {{QStringLiteral("Province"), region}, {QStringLiteral("Country"), country}}});
}

void ContactEditorViewController::addConsentSection(QVBoxLayout* column)
{
    // These two labels can stay local because their rows are not hidden by fillConsentSwitches.
    // The notification and third-party labels are members since showConsent needs them.
    auto* analysisLabel = new QLabel(localized(QStringLiteral("Marketing analysis")), this);
    auto* sensitiveLabel = new QLabel(localized(QStringLiteral("Sensitive data")), this);
    addSection(column, QStringLiteral("Privacy"),
               {{{QString(), consentRow(sensitiveLabel, authSensitiveData)}},
                {{QString(), consentRow(authMarketingNotificationLabel, authMarketingNotification)}},
                {{QString(), consentRow(analysisLabel, authMarketingAnalysis)}},
                {{QString(), consentRow(authThirdPartyAnalysisLabel, authThirdPartyAnalysis)}}});
}

// The barcode field and the scan button are first joined in a small holder, because a grid cell
// takes one widget. The caller supplies the clusters field and the button, and the section takes
// both into its widget tree.
void ContactEditorViewController::addLoyaltySection(QVBoxLayout* column, QLineEdit* clusters, QPushButton* scanButton)
{
    auto* card = new QWidget(this);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    tfFidelityBarcode->setParent(card);
    scanButton->setParent(card);
    line->addWidget(tfFidelityBarcode, 1);
    line->addWidget(scanButton);
    addSection(column, QStringLiteral("Loyalty card"),
               {{{QStringLiteral("CardType"), tfFidelityCardType}, {QStringLiteral("Barcode"), card}},
                {{QString(), btRegisterFidelity}},
                {{QStringLiteral("Clusters"), clusters}}});
}

void ContactEditorViewController::addNotesSection(QVBoxLayout* column)
{
    addSection(column, QStringLiteral("Notes"), {{{QString(), notes}}});
    // Read after addSection, since only then is the parent the cell that holds the notes. The
    // keyboard handler scrolls to this cell.
    notesContainer_ = notes->parentWidget();
}

// ---- Loading ---------------------------------------------------------------------------------------

namespace {
// A consent's switch and label, hidden or shown with the row that holds them.
void showConsent(QLabel* label, Switch* control, bool shown)
{
    label->setVisible(shown);
    control->setVisible(shown);
    // The label's parent is the row from consentRow and the parent above it is the cell from
    // addSection. Hiding that cell as well keeps its whole line from showing in the card.
    QWidget* row = label->parentWidget();
    if (row && row->parentWidget())
        row->parentWidget()->setVisible(shown);
}
}

// Copies the stored consents into the switches. A consent with no stored value leaves its switch
// as it was, and a hidden one is not filled. A store requirement of "H" hides the third-party row
// in every case, but the notification row only if the caller allows it.
void ContactEditorViewController::fillConsentSwitches(bool notificationMayHide)
{
    const std::shared_ptr<StoreSetup_Result> setup = storeSetup();
    const bool notificationHidden = notificationMayHide && setup->authMarketingNotificationsRequirements == QLatin1String("H");
    showConsent(authMarketingNotificationLabel, authMarketingNotification, !notificationHidden);
    if (!notificationHidden && contact->AuthMarketingNotifications)
        authMarketingNotification->setOn(*contact->AuthMarketingNotifications);
    if (contact->AuthMarketingAnalysis)
        authMarketingAnalysis->setOn(*contact->AuthMarketingAnalysis);
    if (contact->AuthSensitiveData)
        authSensitiveData->setOn(*contact->AuthSensitiveData);
    const bool thirdPartyHidden = setup->authThirdPartiesAnalysisRequirements == QLatin1String("H");
    showConsent(authThirdPartyAnalysisLabel, authThirdPartyAnalysis, !thirdPartyHidden);
    if (!thirdPartyHidden && contact->AuthThirdPartiesAnalysis)
        authThirdPartyAnalysis->setOn(*contact->AuthThirdPartiesAnalysis);
}

void ContactEditorViewController::fillNotes()
{
    if (contact->Notes)
        notes->setPlainText(*contact->Notes);
}

// Fills the picker's names and the country field. When the countries are not loaded yet it
// requests them and calls itself again from the reply. A failed load ends quietly, without an
// alert.
void ContactEditorViewController::loadCountryNames()
{
    StateController& state = StateController::shared();
    if (!state.countries()) {
        QPointer<ContactEditorViewController> self(this);
        state.loadCountries([self](bool loaded) {
            // The second call finds the countries present and takes the direct path, so this does
            // not loop.
            if (self && loaded && StateController::shared().countries())
                self->loadCountryNames();
        });
        return;
    }
    // An empty list leaves the earlier names and the field's text untouched.
    const QList<std::shared_ptr<Country>>& countries = *state.countries();
    if (countries.isEmpty())
        return;
    countriesNames.clear();
    for (const auto& entry : countries) {
        // Entries without a name are left out, so a row of the picker is an index into
        // countriesNames and not into the countries list.
        if (entry && entry->Name)
            countriesNames.append(*entry->Name);
    }
    country->setText(contact->countryName().value_or(QString()));
}

// Runs next once the countries are available: at once, before returning, if they are loaded,
// otherwise from the reply. A failed load shows the connection alert and then calls failed, which
// may be empty. next is called unchecked, so it must hold a function. If the screen goes away
// during the load, neither runs.
void ContactEditorViewController::withCountries(std::function<void()> next, std::function<void()> failed)
{
    if (StateController::shared().countries()) {
        next();
        return;
    }
    QPointer<ContactEditorViewController> self(this);
    StateController::shared().loadCountries([self, next = std::move(next), failed = std::move(failed)](bool loaded) {
        if (!self)
            return;
        if (!loaded || !StateController::shared().countries()) {
            NetworkController::showNoConnectionAlert(self);
            if (failed)
                failed();
            return;
        }
        next();
    });
}

// Looks the country up by the short name kept aside together with the text on screen. Callers must
// allow for a null result, as applyCountry does.
std::shared_ptr<Country> ContactEditorViewController::formCountry() const
{
    return findCountry(countryShortName, country->text());
}

// ---- Validation and the record -------------------------------------------------------------------

bool ContactEditorViewController::validateConsents()
{
    // Consents signed elsewhere cannot be changed on this form, so none is demanded here.
    if (!isPrivacySignedInEditor())
        return true;
    const std::shared_ptr<StoreSetup_Result> setup = storeSetup();
    // The order of the table decides which message appears. If sensitive data and marketing
    // analysis are both required and both off, only the sensitive data message is shown, and the
    // next attempt reports the other.
    const struct
    {
        // These references point into setup, whose shared pointer keeps the record alive until the
        // loop is over.
        const QString& requirement;
        Switch* control;
        const char* message;
    } consents[] = {
        {setup->authSensitiveDataRequirements, authSensitiveData, "SensitiveDataReq"},
        {setup->authMarketingAnalysisRequirements, authMarketingAnalysis, "MarketingAnalysisReq"},
        {setup->authMarketingNotificationsRequirements, authMarketingNotification, "MaketingNotificationReq"},
        {setup->authThirdPartiesAnalysisRequirements, authThirdPartyAnalysis, "AuthThirdPartyAnalysisRequired"},
    };
    for (const auto& consent : consents) {
        // Only "Y" demands a consent. A hidden one, marked "H", therefore does not block saving.
        if (consent.requirement == QLatin1String("Y") && !consent.control->isOn()) {
            showBrevanAlert(localized(QLatin1String(consent.message)));
            return false;
        }
    }
    return true;
}

// Writes the country's id and its IsUe mark together so that they do not disagree. If the lookup
// gives no country, or one without an id, the id is cleared and the caller's noCountryIsUe is
// stored, which may itself be empty.
void ContactEditorViewController::applyCountry(std::optional<bool> noCountryIsUe)
{
    const std::shared_ptr<Country> place = formCountry();
    if (place && place->CountryId) {
        contact->CountryId = place->CountryId;
        contact->IsUe = place->IsUE;
    } else {
        contact->CountryId = std::nullopt;
        contact->IsUe = noCountryIsUe;
    }
}

// Replaces the typographic apostrophe U+2019 by the plain one, so L’Aquila becomes L'Aquila. The
// name is passed by value and the caller's string does not change.
QString ContactEditorViewController::withPlainApostrophes(QString name)
{
    return name.replace(QChar(0x2019), QLatin1Char('\''));
}

// Returns a string literal, which the caller must not free, or null when the type is None. With no
// default branch, a compiler that checks switches can point out a newly added type.
const char* ContactEditorViewController::decodedKindLine(ResultTypes type)
{
    switch (type) {
    case ResultTypes::Product:
        return "Product not implemented here";
    case ResultTypes::Voucher:
        return "Voucher not implemented here";
    case ResultTypes::Contact:
        return "Contact not implemented here";
    case ResultTypes::FidelityCard:
        return "FidelityCard not implemented here";
    case ResultTypes::Receipt:
        return "Receipt not implemented here";
    case ResultTypes::WorkOrder:
        return "WorkOrder not implemented here";
    case ResultTypes::FiscalCode:
        return "FiscalCode";
    case ResultTypes::None:
        break;
    }
    return nullptr;
}

// Like the two handlers after it, this only marks the form as changed. The switch's value reaches
// the record later, in applyConsentsNotesAndTimes.
void ContactEditorViewController::AuthMarketingAnalysisValueChanged()
{
    enableSave();
}

void ContactEditorViewController::AuthSensitiveDataValueChanged()
{
    enableSave();
}

void ContactEditorViewController::AuthThirdPartyAnalisysValueChanged()
{
    enableSave();
}

// Writes the switches, notes and times into the record, and sets the two change flags on the way.
// The flags are only ever raised here, not lowered. With keepsNotification the notification
// consent is neither compared nor written, so its stored value survives.
void ContactEditorViewController::applyConsentsNotesAndTimes(bool keepsNotification)
{
    Contact& record = *contact;
    // A consent that was never stored counts as different even when its switch is off, so a first
    // answer of no is also a change.
    const auto differs = [](const std::optional<bool>& stored, const Switch* control) {
        return !stored || *stored != control->isOn();
    };
    // Compared with the record as loaded, before the switches are written into it.
    if (isNew || differs(record.AuthMarketingAnalysis, authMarketingAnalysis)
        || (!keepsNotification && differs(record.AuthMarketingNotifications, authMarketingNotification)))
        isMarketingAgreementChanged = true;
    // The signing time moves only with this consent. If true is stored and the switch is now off,
    // the time becomes now; if both are true on an existing record, the old time stands.
    if (isNew || differs(record.AuthSensitiveData, authSensitiveData)) {
        isSensitiveDataChanged = true;
        record.PrivacySignTime = Clock::now();
    }
    if (!keepsNotification)
        record.AuthMarketingNotifications = authMarketingNotification->isOn();
    record.AuthMarketingAnalysis = authMarketingAnalysis->isOn();
    record.AuthSensitiveData = authSensitiveData->isOn();
    // A hidden consent was not offered on the form, so its stored value is left alone rather than
    // overwritten by the switch.
    if (storeSetup()->authThirdPartiesAnalysisRequirements != QLatin1String("H"))
        record.AuthThirdPartiesAnalysis = authThirdPartyAnalysis->isOn();
    const QString text = notes->toPlainText();
    // Blank notes, including a lone line break, are stored as an empty string that is still set,
    // not as a missing value. This way clearing the box also clears older notes.
    record.Notes = text.isEmpty() || text == QLatin1String("\n") ? QString() : text;
    // The transfer time is emptied on every write, while the update time is set to now.
    record.TransferTime = std::nullopt;
    record.LastUpdateTime = Clock::now();
}

// ---- Cancel and the keyboard -------------------------------------------------------------------

void ContactEditorViewController::backButtonPressed()
{
    confirmCancel();
}

// Leaves at once when Save is disabled and asks first when it is enabled. The same leave function
// serves both ways out, and the No button carries no action, so the form stays.
void ContactEditorViewController::confirmCancel()
{
    // The alert keeps a copy of this function, so the screen is held by a guarded pointer and
    // checked again when Yes is pressed.
    const auto leave = [self = QPointer<ContactEditorViewController>(this)] {
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    };
    if (!hasUnsavedChanges()) {
        leave();
        return;
    }
    auto* alert =
        new AlertController(Util::kAppTitle, localized(QStringLiteral("Are you sure you want to cancel? All changes will be lost!")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, leave);
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    present(alert, true);
}

// Taking the focus away is what ends an edit: the FocusOut it causes reaches eventFilter, which
// calls textFieldDidEndEditing or resets the notes flag.
void ContactEditorViewController::dismissKeyboard()
{
    QWidget* focused = focusWidget();
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
}

// Asked on each edit of a text field. The parameter is unnamed because the answer here is the same
// for all of them.
bool ContactEditorViewController::typingEnablesSave(const QLineEdit*) const
{
    return true;
}

void ContactEditorViewController::keyboardDidShowWithNotification(const QRect& endFrame)
{
    if (!isOnScreen() || !content_)
        return;
    keyboardInset_ = endFrame.height();
    QMargins margins = content_->contentsMargins();
    // Computed from the constant and not from the present margin, so repeated notifications do not
    // add up. A keyboard 300 high gives 24 + 300 = 324.
    margins.setBottom(kEditorBottomMargin + keyboardInset_);
    content_->setContentsMargins(margins);
    if (isTextViewEditing) {
        // The scroll waits for the next turn of the event loop, so the layout can take in the
        // larger margin first. Scrolling at once would work with the old content height.
        QTimer::singleShot(0, this, [self = QPointer<ContactEditorViewController>(this)] {
            if (self && self->notesContainer_ && self->scrollView)
                self->scrollView->ensureWidgetVisible(self->notesContainer_, 0, kEditorBottomMargin);
        });
    }
}

// Does not ask whether the screen is showing, unlike the handler above, so the margin is reset to
// 24 even if it is not.
void ContactEditorViewController::keyboardWillHideWithNotification(const QRect&)
{
    if (!content_)
        return;
    keyboardInset_ = 0;
    QMargins margins = content_->contentsMargins();
    margins.setBottom(kEditorBottomMargin);
    content_->setContentsMargins(margins);
}

// ---- Country picker ------------------------------------------------------------------------------

void ContactEditorViewController::showPickerPanel(QLineEdit* sender, QWidget* picker, const QString& panelName,
                                                  const QString& toolbarName, const PickerButton& clear,
                                                  const PickerButton& done)
{
    // A new container is made at every showing, while the picker itself is reused and moves from
    // one to the next.
    auto* container = new QWidget;
    container->setObjectName(panelName);
    // The white palette colour is painted only with the background fill switched on.
    container->setAutoFillBackground(true);
    QPalette palette = container->palette();
    palette.setColor(QPalette::Window, Qt::white);
    container->setPalette(palette);
    // The panel is as wide as the screen at this moment and as high as the picker, which is
    // centred inside it.
    container->setFixedSize(width(), picker->height());
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    picker->setParent(container);
    layout->addWidget(picker, 0, Qt::AlignHCenter);
    // Changing a widget's parent hides it, so the picker has to be shown again explicitly.
    picker->show();
    InputViews::setInputView(sender, container);

    auto* toolbar = new Toolbar;
    toolbar->setObjectName(toolbarName);
    auto* clearItem = new BarButtonItem(localized(QStringLiteral("Clear")), clear.action);
    clearItem->setObjectName(clear.name);
    auto* doneItem = new BarButtonItem(localized(QStringLiteral("Done")), done.action);
    doneItem->setObjectName(done.name);
    doneItem->setStyle(BarButtonItem::Style::Done);
    toolbar->setItems({clearItem, nullptr, doneItem});
    InputViews::setInputAccessoryView(sender, toolbar);
}

void ContactEditorViewController::showCountryPicker(QLineEdit* sender)
{
    if (!sender || !countryPicker)
        return;
    // The picker is no wider than the form: on a screen of 1200 it gets 900, on one of 700 it gets
    // 700.
    countryPicker->setFixedWidth(std::min(width(), kEditorFormWidth));
    showPickerPanel(sender, countryPicker, QStringLiteral("countryPickerContainer"), QStringLiteral("countryToolbar"),
                    {QStringLiteral("cancelPicker"), [this] { cancelPicker(); }},
                    {QStringLiteral("donePicker"), [this] { donePicker(); }});

    // The names as they are now; the field's country, or the first for an empty field, chosen.
    countryPicker->reloadAllComponents();
    // A country already in the field is searched by name. If it is not in the list, indexOf gives
    // -1, nothing is selected and the text stays. An empty field takes row 0 when there are names.
    int row = -1;
    if (!sender->text().isEmpty())
        row = int(countriesNames.indexOf(sender->text()));
    else if (!countriesNames.isEmpty())
        row = 0;
    if (row >= 0) {
        countryPicker->selectRow(row, 0, true);
        // The direct call writes the name into the field straight away, so Done on an untouched
        // picker accepts the first country. Save is not enabled by this, only by the toolbar
        // buttons.
        didSelectRow(countryPicker, row, 0);
    }
    countryPickerShown();
}

// The name is already in the field, put there by didSelectRow, so only the focus and the Save
// button are left to deal with.
void ContactEditorViewController::donePicker()
{
    country->clearFocus();
    enableSave();
}

// Serves the toolbar's Clear button: it empties the field and does not bring back the earlier
// country. The text is cleared before the focus, so a handler of the focus loss reads the empty
// field.
void ContactEditorViewController::cancelPicker()
{
    country->clear();
    country->clearFocus();
    enableSave();
}

int ContactEditorViewController::numberOfComponents(PickerView*)
{
    return 1;
}

// Rows are counted from countriesNames, so the picker needs a reload after that list changes, as
// showCountryPicker does.
int ContactEditorViewController::numberOfRows(PickerView*, int)
{
    return int(countriesNames.size());
}

// A row outside the list gives an empty title, because value returns a default string where at
// would require a valid index.
QString ContactEditorViewController::titleForRow(PickerView*, int row, int)
{
    return countriesNames.value(row);
}

// The range check covers an empty list and a row from before a reload. setText does not raise
// textEdited, so turning the picker alone does not enable Save.
void ContactEditorViewController::didSelectRow(PickerView*, int row, int)
{
    if (row >= 0 && row < countriesNames.size())
        country->setText(countriesNames.at(row));
}
