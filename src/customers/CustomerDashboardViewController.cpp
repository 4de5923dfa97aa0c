/*
 * Shows one customer as a dashboard: personal data on the left, panels of sales, work orders and
 * the latest prescription, a pie of bestsellers and a bar with two tabs. The widgets are built
 * once in viewDidLoad(); reload() then runs at each appearance, or when a visible dashboard gets
 * another customer, and starts separate reads whose completions fill their own panel. Those
 * completions go through one Generation per read, which a change of customer resets. The person's
 * and the company's dashboards supply the title, the name lines and the editor, and the panels
 * shown depend on that kind and on the store setup.
 */
#include "customers/CustomerDashboardViewController.h"
#include "customers/ScreenPush.h"

#include "customers/AppointmentContact.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/TabBarItem.h"
#include "records/ClinicalStatus.h"
#include "records/CustomerCompanionRecords.h"
#include "records/Formatting.h"
#include "records/LoyaltyRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"
#include "ui/ChartSettings.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

namespace {
// The client whose dashboards show only the customer, the sales and the chart.
const QString kSalesOnlyClient = QStringLiteral("VELDAR");

// The bracketed selectors match dynamic properties that the code sets as it creates each widget.
// Qt evaluates them when a widget is polished, so a property changed on a widget already shown
// would need a repolish to take effect. The sheet is applied twice, to the scrolled content and to
// the tab bar, because neither contains the other.
const QString kDashboardStyle = QStringLiteral(
    "#dashboardContent { background-color: #1F3B57; }"
    "QWidget[dashboardPanel=\"true\"] { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2E5A84, stop:1 #244A6E);"
    " border-radius: 8px; }"
    "QWidget[dashboardPanel=\"true\"] QLabel { color: white; font-size: 16px; }"
    "QLabel[dashboardStrong=\"true\"] { font-size: 22px; font-weight: bold; }"
    // As specific as the panel's labels, or their white would win.
    "QWidget[dashboardPanel=\"true\"] QLabel[dashboardCaption=\"true\"] { color: #BFD4EA; font-size: 14px; }"
    "QWidget[dashboardPanel=\"true\"] QPushButton { color: white; background-color: rgba(255,255,255,40);"
    " border: 1px solid rgba(255,255,255,120); border-radius: 8px; padding: 8px 14px; min-height: 28px; font-size: 16px; }"
    "#dashboardView { background-color: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #17324B, stop:1 #0F2436);"
    " border-radius: 8px; }"
    "#tabBar { background-color: #F7F7F7; border-top: 1px solid #C8C7CC; }"
    "#tabBar QToolButton { border: none; font-size: 14px; color: #007AFF; min-height: 52px; }"
    "#tabBar QLabel[dashboardBadge=\"true\"] { background-color: #FF3B30; color: white; border-radius: 10px;"
    " font-size: 13px; font-weight: bold; padding: 0 6px; min-width: 8px; min-height: 20px; }");

constexpr int kPanelMinimumHeight = 150;
constexpr int kChartMinimumHeight = 320;

// Marks a label that captioned() has moved into a line of its own. showOptional() hides the parent
// of a marked label; on an unmarked one that parent is the whole customer panel.
const char* const kCaptionedProperty = "dashboardCaptioned";

// A label with no text when the value is unset; a captioned value's line (caption and value)
// is hidden with it.
void showOptional(QLabel* label, const std::optional<QString>& text)
{
    if (!label)
        return;
    label->setText(text.value_or(QString()));
    // The label's text is tested after it was set, so an unset value and an empty one both hide
    // the line, and a later value brings it back.
    if (label->property(kCaptionedProperty).toBool() && label->parentWidget())
        label->parentWidget()->setVisible(!label->text().isEmpty());
}

// The tab icons, drawn: a page and a calendar sheet.
QIcon dashboardTabIcon(bool calendar)
{
    QPixmap picture(29, 29);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x00, 0x7A, 0xFF), 2));
    if (calendar) {
        painter.drawRoundedRect(QRectF(3, 5, 23, 21), 3, 3);
        painter.drawLine(QPointF(3, 11), QPointF(26, 11));
        painter.drawLine(QPointF(9, 2), QPointF(9, 7));
        painter.drawLine(QPointF(20, 2), QPointF(20, 7));
    } else {
        painter.drawRect(QRectF(6, 3, 17, 23));
        // Three lines of text at heights 10, 15 and 20, inside the page that runs from 3 to 26.
        for (int line = 0; line < 3; ++line)
            painter.drawLine(QPointF(10, 10 + 5 * line), QPointF(19, 10 + 5 * line));
    }
    return QIcon(picture);
}
}

// ---- Tab bar ---------------------------------------------------------------------------------

DashboardTabBar::DashboardTabBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabBar"));
    // A QWidget subclass paints the background of its style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // The tag is the position in the three parallel lists as well as the number sent with
    // didSelectItem, so items, buttons and badges must be appended together and in this order.
    for (int tag = 0; tag < 2; ++tag) {
        auto* item = new TabBarItem(this);
        auto* button = new QToolButton(this);
        button->setObjectName(tag == 0 ? QStringLiteral("documentsTab") : QStringLiteral("appointmentsTab"));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(29, 29));
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The badge lies on top of the button and belongs to no layout; refresh() sizes and places
        // it.
        auto* badge = new QLabel(button);
        badge->setProperty("dashboardBadge", true);
        badge->setAlignment(Qt::AlignCenter);
        badge->hide();
        line->addWidget(button);
        items_.append(item);
        buttons_.append(button);
        badges_.append(badge);
        // The item is the model and the button its view: callers change the title, icon or badge
        // on the item, and this connection carries the change over.
        connect(item, &TabBarItem::changed, this, [this, tag] { refresh(tag); });
        connect(button, &QToolButton::clicked, this, [this, tag] { Q_EMIT didSelectItem(items_.at(tag), tag); });
    }
}

TabBarItem* DashboardTabBar::item(int tag) const
{
    // value() gives a null pointer for a tag out of range, while refresh() uses at() and needs a
    // tag that exists.
    return items_.value(tag);
}

QToolButton* DashboardTabBar::button(int tag) const
{
    return buttons_.value(tag);
}

void DashboardTabBar::refresh(int tag)
{
    TabBarItem* item = items_.at(tag);
    QToolButton* button = buttons_.at(tag);
    button->setText(item->title());
    button->setIcon(item->icon());
    QLabel* badge = badges_.at(tag);
    badge->setText(item->badgeValue());
    // Only an empty text hides the badge: a count of zero set as "0" is still shown.
    badge->setVisible(!item->badgeValue().isEmpty());
    // Without a layout the badge keeps its old size when its text grows, so it is fitted to the
    // new text first. It then starts 10 pixels right of the button's middle: on a button 200 wide,
    // at x 110.
    badge->adjustSize();
    badge->move(button->width() / 2 + 10, 2);
}

// ---- Screen ------------------------------------------------------------------------------------

CustomerDashboardViewController::CustomerDashboardViewController(QWidget* parent)
    : ViewController(parent)
{
}

CustomerDashboardViewController::~CustomerDashboardViewController() = default;

void CustomerDashboardViewController::setContact(std::shared_ptr<Contact> contact)
{
    contact_ = std::move(contact);
    // The cart and the scanner reuse a dashboard already shown by handing it another customer:
    // nothing of the one before stays, whatever the new reads come to.
    clearFigures();
    // Before the view is loaded there is nothing to refresh, since viewDidLoad() takes the title
    // from the customer held by then. A loaded dashboard that is off screen gets its title now and
    // its figures from viewWillAppear(). The reload has to follow clearFigures(), which would
    // otherwise reset the reads just started.
    if (isViewLoaded()) {
        setTitle(navigationTitle());
        if (isOnScreen())
            reload();
    }
}

void CustomerDashboardViewController::clearFigures()
{
    // All seven reads are reset, also those that reload() may not start again for the new
    // customer, such as prescriptions or bestsellers.
    for (Generation* read : {&countriesRead_, &receiptsRead_, &workOrdersRead_, &prescriptionsRead_, &bestsellersRead_,
                             &documentsRead_, &appointmentsRead_})
        read->reset();
    receipts_.clear();
    bestsellers.clear();
    // The reads and lists are cleared in any case, but the labels, the tab bar and the chart area
    // exist only once viewDidLoad() has run.
    if (!isViewLoaded())
        return;
    for (QLabel* figure : {lfTotalSales.data(), lfNumberOfSales.data(), lfAvgSales.data(), lfTotalWO.data(), lfNumberOfWO.data(),
                           lfPrescriptionType.data(), lfLengthType.data(), lfPrescriptionDate.data()}) {
        if (figure)
            figure->clear();
    }
    // The button opens the receipts held in receipts_, now empty; receiptsLoaded() shows it again
    // when there are some.
    btSales->hide();
    for (int tag : {kDocumentsTag, kAppointmentsTag})
        tabBar->item(tag)->setBadgeValue(QString());
    // With the bestsellers gone this draws the empty chart and also replaces the slices and family
    // indexes, so a tap cannot open the families of the customer before.
    drawChart();
}

QLabel* CustomerDashboardViewController::makeLine(const QString& objectName, QWidget* parent, bool strong)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // QLabel guesses by default whether a text is rich text; plain text keeps characters such as
    // "<" in a name or note as they were typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (strong)
        label->setProperty("dashboardStrong", true);
    return label;
}

// Puts a caption above a value label and returns the line holding both, which the caller has to
// add to a layout. The value must already have a parent, because the line is created inside that
// parent before the value moves into it.
QWidget* CustomerDashboardViewController::captioned(QLabel* value, const QString& captionKey)
{
    auto* line = new QWidget(value->parentWidget());
    line->setObjectName(value->objectName() + QStringLiteral("Line"));
    auto* stack = new QVBoxLayout(line);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    QLabel* caption = makeLine(value->objectName() + QStringLiteral("Caption"), line);
    caption->setText(localized(captionKey));
    caption->setProperty("dashboardCaption", true);
    value->setParent(line);
    value->setProperty(kCaptionedProperty, true);
    stack->addWidget(caption);
    stack->addWidget(value);
    return line;
}

// The panel is created without a parent and gets one when the layout it is added to belongs to a
// widget.
QWidget* CustomerDashboardViewController::makePanel(const QString& objectName)
{
    auto* panel = new QWidget;
    panel->setObjectName(objectName);
    panel->setProperty("dashboardPanel", true);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setMinimumHeight(kPanelMinimumHeight);
    return panel;
}

void CustomerDashboardViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(navigationTitle());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    content->setStyleSheet(kDashboardStyle);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    tabBar = new DashboardTabBar(this);
    // The tab bar sits below the scroll area, outside the styled content, so it stays in place
    // while the panels scroll.
    tabBar->setStyleSheet(kDashboardStyle);
    outer->addWidget(tabBar);
    connect(tabBar, &DashboardTabBar::didSelectItem, this, [this](TabBarItem*, int tag) { tabBarDidSelectItem(tag); });

    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(14);

    // The customer's panel, on the left over the whole height.
    contactInfoView = makePanel(QStringLiteral("contactInfoView"));
    auto* info = new QVBoxLayout(contactInfoView);
    info->setContentsMargins(18, 16, 18, 16);
    info->setSpacing(6);
    // The subclass creates its labels here as children of contactInfoView, so the panel must exist
    // by now. fillNameLines() later writes to these same labels without checking them.
    addNameLines(info);
    // A company's numbers are told apart by their captions (a VAT number may equal the fiscal
    // code); a person's fiscal code and mobile are plain to see.
    for (auto [field, name, captionKey] :
         {std::tuple{&fiscalCode, "fiscalCode", "Fiscal Code"}, {&streetName, "streetName", ""}, {&postalCode, "postalCode", ""},
          {&country, "country", ""}, {&mobile, "mobile", "Mobile"}, {&email, "email", ""}}) {
        *field = makeLine(QLatin1String(name), contactInfoView);
        // Only the fiscal code and the mobile have a caption key in the list above, so on a
        // company's dashboard those two get a captioned line and the four others are added bare.
        if (isLegalPersonDashboard() && *captionKey)
            info->addWidget(captioned(*field, QLatin1String(captionKey)));
        else
            info->addWidget(*field);
    }
    info->addSpacing(8);
    // Each pair holds the address of a member, so the loop both creates the label and stores it in
    // its field; fillContactPanel() gives it its text.
    for (auto [field, name] : {std::pair{&authMarketingNotification, "authMarketingNotification"},
                               {&authMarketingAnalysis, "authMarketingAnalysis"}, {&authSensitiveData, "authSensitiveData"},
                               {&authThirdPartyAnalysis, "authThirdPartyAnalysis"}}) {
        *field = makeLine(QLatin1String(name), contactInfoView);
        info->addWidget(*field);
    }
    info->addSpacing(8);
    auto* added = new QHBoxLayout;
    lfAdded = makeLine(QStringLiteral("lfAdded"), contactInfoView);
    lfAdded->setProperty("dashboardCaption", true);
    lfAddedDate = makeLine(QStringLiteral("lfAddedDate"), contactInfoView);
    added->addWidget(lfAdded);
    added->addWidget(lfAddedDate, 1);
    info->addLayout(added);
    lfFidelityBarcode = makeLine(QStringLiteral("lfFidelityBarcode"), contactInfoView);
    lfCluster = makeLine(QStringLiteral("lfCluster"), contactInfoView);
    notes = makeLine(QStringLiteral("notes"), contactInfoView);
    notes->setProperty("dashboardCaption", true);
    info->addWidget(lfFidelityBarcode);
    info->addWidget(lfCluster);
    info->addWidget(notes);
    // Takes the spare height, so the lines stay together at the top of the panel.
    info->addStretch(1);
    grid->addWidget(contactInfoView, 0, 0, 2, 1);

    // The three figures' panels in a row.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(14);
    totalSalesView = makePanel(QStringLiteral("totalSalesView"));
    auto* sales = new QVBoxLayout(totalSalesView);
    sales->setContentsMargins(16, 14, 16, 14);
    lfTotalSales = makeLine(QStringLiteral("lfTotalSales"), totalSalesView, true);
    lfNumberOfSales = makeLine(QStringLiteral("lfNumberOfSales"), totalSalesView);
    auto* average = new QHBoxLayout;
    lfAvg = makeLine(QStringLiteral("lfAvg"), totalSalesView);
    lfAvg->setProperty("dashboardCaption", true);
    lfAvgSales = makeLine(QStringLiteral("lfAvgSales"), totalSalesView);
    average->addWidget(lfAvg);
    average->addWidget(lfAvgSales, 1);
    btSales = new QPushButton(localized(QStringLiteral("Receipts")), totalSalesView);
    btSales->setObjectName(QStringLiteral("btSales"));
    sales->addWidget(lfTotalSales);
    sales->addWidget(lfNumberOfSales);
    sales->addLayout(average);
    sales->addStretch(1);
    sales->addWidget(btSales, 0, Qt::AlignLeft);
    connect(btSales, &QPushButton::clicked, this, &CustomerDashboardViewController::btSales_Click);

    totalWOView = makePanel(QStringLiteral("totalWOView"));
    auto* orders = new QVBoxLayout(totalWOView);
    orders->setContentsMargins(16, 14, 16, 14);
    lfTotalWO = makeLine(QStringLiteral("lfTotalWO"), totalWOView, true);
    lfNumberOfWO = makeLine(QStringLiteral("lfNumberOfWO"), totalWOView);
    btWorkOrsers = new QPushButton(localized(QStringLiteral("WorkOrders")), totalWOView);
    btWorkOrsers->setObjectName(QStringLiteral("btWorkOrsers"));
    orders->addWidget(lfTotalWO);
    orders->addWidget(lfNumberOfWO);
    orders->addStretch(1);
    orders->addWidget(btWorkOrsers, 0, Qt::AlignLeft);
    connect(btWorkOrsers, &QPushButton::clicked, this, [this] { openWorkOrders(); });

    csView = makePanel(QStringLiteral("csView"));
    auto* prescription = new QVBoxLayout(csView);
    prescription->setContentsMargins(16, 14, 16, 14);
    lfLastPrescription = makeLine(QStringLiteral("lfLastPrescription"), csView);
    lfLastPrescription->setProperty("dashboardCaption", true);
    lfPrescriptionType = makeLine(QStringLiteral("lfPrescriptionType"), csView, true);
    lfLengthType = makeLine(QStringLiteral("lfLengthType"), csView);
    lfPrescriptionDate = makeLine(QStringLiteral("lfPrescriptionDate"), csView);
    btClinicalStatus = new QPushButton(localized(QStringLiteral("Prescriptions")), csView);
    btClinicalStatus->setObjectName(QStringLiteral("btClinicalStatus"));
    prescription->addWidget(lfLastPrescription);
    prescription->addWidget(lfPrescriptionType);
    prescription->addWidget(lfLengthType);
    prescription->addWidget(lfPrescriptionDate);
    prescription->addStretch(1);
    prescription->addWidget(btClinicalStatus, 0, Qt::AlignLeft);
    connect(btClinicalStatus, &QPushButton::clicked, this, &CustomerDashboardViewController::buttonClinicalStatus_Click);
    figures->addWidget(totalSalesView, 1);
    figures->addWidget(totalWOView, 1);
    figures->addWidget(csView, 1);
    // The three panels get their parent here: the row's layout belonged to no widget until it
    // joined the grid, which hands them to the content widget.
    grid->addLayout(figures, 0, 1);

    // The chart's area: the chart view takes the placeholder's place.
    dashboardView = new QWidget;
    dashboardView->setObjectName(QStringLiteral("dashboardView"));
    dashboardView->setAttribute(Qt::WA_StyledBackground, true);
    dashboardView->setMinimumHeight(kChartMinimumHeight);
    // drawChart() casts this layout back to QVBoxLayout to add the chart view, so its type must
    // stay in step with that cast.
    auto* chartArea = new QVBoxLayout(dashboardView);
    chartArea->setContentsMargins(8, 8, 8, 8);
    pieChartView = new QWidget(dashboardView);
    pieChartView->setObjectName(QStringLiteral("pieChartView"));
    pieChartView->setAttribute(Qt::WA_TranslucentBackground);
    chartArea->addWidget(pieChartView);
    grid->addWidget(dashboardView, 1, 1);
    // The columns share the width 2 to 5: of 700 pixels about 200 go to the customer's panel and
    // 500 to the figures and the chart, as far as minimum sizes allow. The row stretch gives spare
    // height to the chart rather than to the figures.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 5);
    grid->setRowStretch(1, 1);

    // The chart view of a screen that has drawn nothing yet: empty, without data.
    drawChart();
}

// Reading again at each appearance picks up what was changed on a screen pushed from here, such as
// the editor, which works on this same record.
void CustomerDashboardViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    reload();
}

void CustomerDashboardViewController::reload()
{
    editClinicalStatusButton = new BarButtonItem(BarButtonItem::SystemItem::Edit, [this] { editCurrentObject(); }, this);
    editClinicalStatusButton->setObjectName(QStringLiteral("editClinicalStatusButton"));
    navigationItem()->setRightBarButtonItem(editClinicalStatusButton);
    // The request methods below use contact_ without checking it, so a dashboard without a
    // customer must stop here, with Edit disabled.
    if (!contact_) {
        editClinicalStatusButton->setEnabled(false);
        return;
    }
    // The panel shows a country name, so it is filled at once when the country list is there and
    // otherwise after the list has been asked for. The reply's success flag is ignored: after a
    // failed load the rest of the customer's data is still shown.
    if (StateController::shared().countries())
        fillContactPanel();
    else
        StateController::shared().loadCountries(countriesRead_.latest(this, [](CustomerDashboardViewController* self, bool) {
            self->fillContactPanel();
        }));

    const std::shared_ptr<StoreSetup_Result> setup = SettingsController::shared().storeSetupSettings();
    // The client name is compared in upper case, so "Veldar" matches too. Without a store setup
    // the dashboard counts as not sales-only.
    const bool salesOnly = setup && setup->clientName.toUpper() == kSalesOnlyClient;
    // There are three layouts. The sales-only client loses the tabs, the prescriptions and the
    // work orders. A person gets the tabs, and the prescriptions when the store is an optical
    // client. A company gets the tabs but neither of the two panels.
    if (salesOnly) {
        tabBar->hide();
        csView->hide();
        totalWOView->hide();
    } else if (!isLegalPersonDashboard()) {
        setUpTabBar();
        requestBadges();
        tabBar->show();
        if (setup && setup->isOpticalClient) {
            csView->show();
            requestPrescriptions();
        } else {
            csView->hide();
        }
    } else {
        tabBar->show();
        csView->hide();
        totalWOView->hide();
        setUpTabBar();
        requestBadges();
    }
    // A company's work order panel is hidden in either branch above, so its orders are not read
    // here.
    if (!isLegalPersonDashboard())
        requestWorkOrders();
    requestReceipts();
    // Without a fiscal code no bestsellers are asked for, and the chart stays as it was last
    // drawn, empty for a customer just set.
    if (contact_->FiscalCode)
        requestBestsellers();
}

void CustomerDashboardViewController::fillContactPanel()
{
    // This may run later, from the reply of the country load, so it checks the customer itself
    // instead of relying on the check in reload().
    if (!contact_)
        return;
    const Contact& record = *contact_;
    fillNameLines();
    showOptional(fiscalCode, record.FiscalCode);
    showOptional(streetName, record.streetAddress());
    showOptional(postalCode, record.cityLine());
    showOptional(country, record.countryName());
    showOptional(mobile, record.Mobile);
    showOptional(email, record.Email);
    showOptional(authMarketingNotification, record.marketingNotificationsText());
    showOptional(authMarketingAnalysis, record.marketingAnalysisText());
    showOptional(authSensitiveData, record.sensitiveDataText());
    const std::shared_ptr<StoreSetup_Result> setup = SettingsController::shared().storeSetupSettings();
    // Only an exact "H" hides the answer.
    const bool thirdPartyHidden = setup && setup->authThirdPartiesAnalysisRequirements == QLatin1String("H");
    // Without a store setup the consent stays visible. Visibility is set both ways, so a label
    // hidden by an earlier setup returns when the setting changes.
    authThirdPartyAnalysis->setVisible(!thirdPartyHidden);
    if (!thirdPartyHidden)
        showOptional(authThirdPartyAnalysis, record.thirdPartyAnalysisText());
    notes->setText(record.Notes.value_or(QString()));
    lfAdded->setText(localized(QStringLiteral("Added")));
    lfAddedDate->setText(relativeTimeText(record.CreateTime));
    lfLastPrescription->setText(localized(QStringLiteral("Prescription")));
    lfAvg->setText(localized(QStringLiteral("Avg sales")));
    // A customer without a card gets an empty text, which also removes the barcode of one shown
    // before.
    lfFidelityBarcode->setText(record.FidelityCard ? record.FidelityCard->cardBarcode : QString());

    // The enabled clusters' names, joined by "; "; a link without a cluster record is skipped.
    QString clusters;
    if (record.contactClusterDetails) {
        for (const auto& link : *record.contactClusterDetails) {
            if (!link || !link->isEnabled || !link->contactCluster)
                continue;
            // The first name replaces the empty text and later ones are appended: enabled clusters
            // "A" and "C" with a disabled "B" between them give "A; C".
            clusters = clusters.isEmpty() ? link->contactCluster->name : clusters + QStringLiteral("; ") + link->contactCluster->name;
        }
    }
    lfCluster->setText(clusters);
}

QString CustomerDashboardViewController::currency() const
{
    // Without a logged-in user the symbol is looked up for an empty currency id.
    const std::shared_ptr<UserValidationResponse> login = SettingsController::shared().userSettings();
    return currencySymbol(login ? login->currencyId : QString());
}

QString CustomerDashboardViewController::amountText(double amount) const
{
    // The symbol follows the amount without a blank.
    return formatAmount(amount) + currency();
}

void CustomerDashboardViewController::requestReceipts()
{
    // The completion is a member function wrapped by receiptsRead_, the Generation that
    // clearFigures() resets. The other reads follow the same pattern, each with its own
    // Generation, so restarting one does not disturb the rest.
    StateController::shared().loadContactReceipts(contact_->ContactId,
                                                  receiptsRead_.latest(this, &CustomerDashboardViewController::receiptsLoaded));
}

void CustomerDashboardViewController::receiptsLoaded(bool loaded)
{
    // The shared list is copied because other screens may load another customer's receipts into
    // it; btSales_Click() puts this copy back. A failed read counts as no receipts, so old figures
    // do not remain.
    receipts_ = loaded ? StateController::shared()._receiptView : QList<std::shared_ptr<Receipt>>();
    // The empty case fills all three labels itself and returns before the average is divided by
    // the number of sales.
    if (receipts_.isEmpty()) {
        lfTotalSales->setText(localized(QStringLiteral(" No ")));
        // No sales have no average: a dash, in either language.
        lfAvgSales->setText(QString(QChar(0x2013)));
        lfNumberOfSales->setText(localized(QStringLiteral("SalesClient")));
        btSales->hide();
        return;
    }
    const dashboard::SalesFigures figures = dashboard::salesFigures(receipts_);
    lfTotalSales->setText(amountText(figures.total));
    QString plural = localized(QStringLiteral("SalesClient"));
    // Indexing the first character needs a text that is not empty, which a localized string may
    // be.
    if (!plural.isEmpty())
        plural[0] = plural.at(0).toLower();
    // One sale uses the singular key, as in "1" and its word; three sales take the plural, whose
    // capital was lowered because it now follows a number.
    lfNumberOfSales->setText(QString::number(figures.count) + QLatin1Char(' ')
                             + (figures.count == 1 ? localized(QStringLiteral("saleClient")) : plural));
    // A total of 300 over 4 sales gives 75, with the currency symbol directly after it.
    lfAvgSales->setText(amountText(figures.total / double(figures.count)));
    btSales->show();
}

void CustomerDashboardViewController::requestWorkOrders()
{
    // This search takes the whole customer record, where the other reads of customer data pass
    // only the ContactId.
    StateController::shared().searchWorkOrders(contact_, 100, 0, std::nullopt,
                                               workOrdersRead_.latest(this, &CustomerDashboardViewController::workOrdersLoaded));
}

void CustomerDashboardViewController::workOrdersLoaded(std::optional<bool> result)
{
    // A failed read leaves the panel as it was (empty for a customer just given).
    if (!result)
        return;
    // The check above asks whether there is an answer, not whether it is true: an answer of false
    // also gets here and shows what the shared list holds.
    const dashboard::WorkOrderFigures figures = dashboard::workOrderFigures(StateController::shared()._workOrders);
    if (figures.count == 0) {
        lfTotalWO->setText(localized(QStringLiteral("No ")));
        lfNumberOfWO->setText(localized(QStringLiteral("Orders")));
        return;
    }
    lfTotalWO->setText(amountText(figures.total));
    // The word depends on two things, whether figures.open is set and whether the count is one: 1
    // with open set gives "new order", 3 without it gives "orders". The number in front is the
    // full count in both cases.
    const char* key = figures.open ? (figures.count == 1 ? "new order" : "new orders") : (figures.count == 1 ? "order" : "orders");
    lfNumberOfWO->setText(QString::number(figures.count) + QLatin1Char(' ') + localized(QLatin1String(key)));
}

void CustomerDashboardViewController::requestPrescriptions()
{
    StateController::shared().loadClinicalStatuses(
        contact_->ContactId, std::nullopt, 100, 0,
        prescriptionsRead_.latest(this, &CustomerDashboardViewController::prescriptionsLoaded));
}

void CustomerDashboardViewController::prescriptionsLoaded(std::optional<bool> result)
{
    // After a failed read the shared list may still hold another customer's prescriptions:
    // it is not shown.
    const QList<std::shared_ptr<ClinicalStatus>>& list = StateController::shared()._clinicalStatus;
    // The order of the tests matters: first() may be called only on a list that has an entry, and
    // that entry may itself be null.
    if (!result || list.isEmpty() || !list.first()) {
        // The type and date are emptied and the message goes into the middle line, so nothing of
        // an earlier prescription stays beside it.
        lfPrescriptionType->clear();
        lfPrescriptionDate->clear();
        lfLengthType->setText(localized(QStringLiteral(" No ")));
        return;
    }
    // Takes the first entry as the newest, which relies on the order of the shared list.
    const ClinicalStatus& newest = *list.first();
    lfPrescriptionType->setText(newest.prescriptionTypeText());
    lfLengthType->setText(newest.distancesText());
    lfPrescriptionDate->setText(relativeTimeText(newest.CreateTime));
}

void CustomerDashboardViewController::requestBestsellers()
{
    StateController::shared().loadContactBestsellers(
        contact_->ContactId, bestsellersRead_.latest(this, &CustomerDashboardViewController::bestsellersLoaded));
}

void CustomerDashboardViewController::bestsellersLoaded(QList<std::shared_ptr<ContactBestseller>> rows)
{
    // The rows are kept because drawChart() needs them again after a resize, without another read.
    bestsellers = std::move(rows);
    drawChart();
}

void CustomerDashboardViewController::requestBadges()
{
    // The two counts are separate reads and may arrive in either order; each sets the badge of its
    // own tab.
    StateController::shared().loadContactDocumentIds(contact_->ContactId,
                                                     documentsRead_.latest(this, &CustomerDashboardViewController::documentsCounted));
    StateController::shared().getContactAppointments(
        contact_->ContactId, appointmentsRead_.latest(this, &CustomerDashboardViewController::appointmentsCounted));
}

void CustomerDashboardViewController::documentsCounted(bool loaded, qint64 count)
{
    // A failed count leaves the badge as it is: empty after a change of customer, else the last
    // known number. A successful count of zero is written as "0".
    if (loaded)
        tabBar->item(kDocumentsTag)->setBadgeValue(QString::number(count));
}

void CustomerDashboardViewController::appointmentsCounted(bool loaded, qint64 count)
{
    // Follows the same rule as the documents: failure changes nothing, so a passing error does not
    // wipe a number already shown.
    if (loaded)
        tabBar->item(kAppointmentsTag)->setBadgeValue(QString::number(count));
}

void CustomerDashboardViewController::setUpTabBar()
{
    // The titles and icons are set on the items; the buttons get them through refresh(), so this
    // can be repeated at each reload without building anything new.
    tabBar->item(kDocumentsTag)->setTitle(localized(QStringLiteral("Documents")));
    tabBar->item(kDocumentsTag)->setIcon(dashboardTabIcon(false));
    tabBar->item(kAppointmentsTag)->setTitle(localized(QStringLiteral("Appointments")));
    tabBar->item(kAppointmentsTag)->setIcon(dashboardTabIcon(true));
}

// ---- The chart -----------------------------------------------------------------------------

void CustomerDashboardViewController::drawChart()
{
    // The slices and the family indexes come from the same call and are matched by position:
    // sliceTapped() uses the place of the tapped slice to find its families. They must therefore
    // be replaced together.
    const dashboard::Pie pie = dashboard::bestsellersPie(bestsellers, localized(QStringLiteral("Others")));
    familiesIndexes = pie.familiesIndexes;
    slices_ = pie.slices;

    // The chart is rebuilt whole each time. Deleting the old view takes its chart, its series and
    // the click connection with it; on the first call the pointer is null and the delete does
    // nothing.
    delete chart.data();
    auto* drawing = new QChart;
    drawing->setBackgroundVisible(false);
    drawing->setTitle(localized(QStringLiteral("Best sales")));
    drawing->setTitleBrush(Qt::white);
    drawing->legend()->setLabelColor(Qt::white);
    drawing->legend()->setAlignment(Qt::AlignRight);
    // Made with its chart: a view made without one makes a default chart that setChart() would
    // let go of without deleting.
    auto* view = new QChartView(drawing, dashboardView);
    view->setObjectName(QStringLiteral("chart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    // In the placeholder's place.
    pieChartView->hide();
    // The placeholder is hidden rather than removed; a hidden widget takes no room in the layout,
    // so the new view fills the area.
    static_cast<QVBoxLayout*>(dashboardView->layout())->addWidget(view);
    if (!slices_.isEmpty()) {
        auto* series = new QPieSeries(drawing);
        series->setName(QString());
        const ChartSettings writer;
        // The colour follows the index stored in the slice, not its position in the loop. The
        // slice is first named after its family, and its label is then overwritten with the
        // formatted share.
        for (const dashboard::Slice& slice : std::as_const(slices_)) {
            auto* piece = series->append(slice.name, slice.share);
            piece->setBrush(ChartSettings::colorForIndex(slice.colourIndex));
            piece->setLabel(writer.stringForValue(slice.share));
            piece->setLabelVisible(true);
            piece->setLabelColor(Qt::white);
        }
        // Both sizes are relative to the plot area. With Qt's default pie size of 0.7, a hole of
        // 0.35 leaves a ring whose opening is half the outer diameter.
        series->setHoleSize(0.35);
        // The series must be in the chart before the legend is touched, since the legend has
        // markers only for series that were added.
        drawing->addSeries(series);
        // The legend names the families, the slices carry their shares.
        const QList<QPieSlice*> pieces = series->slices();
        // By default a marker repeats its slice's label, which is the share here, so the names are
        // written after the slice labels. Markers and slices are paired by position, and the size
        // check skips a slice without a marker.
        for (qsizetype n = 0; n < pieces.size(); ++n) {
            const QList<QLegendMarker*> markers = drawing->legend()->markers(series);
            if (n < markers.size())
                markers.at(n)->setLabel(slices_.at(n).name);
        }
        // The slice is turned into its position at the moment of the click. A slice that is not
        // found gives -1, which sliceTapped() rejects.
        connect(series, &QPieSeries::clicked, this, [this, series](QPieSlice* piece) {
            sliceTapped(int(series->slices().indexOf(piece)));
        });
    } else {
        auto* empty = new QLabel(localized(QStringLiteral("No data available")), view);
        empty->setObjectName(QStringLiteral("noDataLabel"));
        empty->setStyleSheet(QStringLiteral("color: white; font-size: 16px; background: transparent;"));
        empty->setAlignment(Qt::AlignCenter);
        // The layout is set on the chart view itself, so the message lies over the empty chart and
        // stays centred when the view changes size.
        auto* centre = new QVBoxLayout(view);
        centre->addWidget(empty);
    }
    chart = view;
    view->show();
}

void CustomerDashboardViewController::sliceTapped(int position)
{
    // The position is checked against both lists: the family indexes are what is opened, and the
    // slices are what was drawn.
    if (position < 0 || position >= familiesIndexes.size() || position >= slices_.size())
        return;
    openByIdentifier(QStringLiteral("receiptDetailViewController"),
                     {{"contact", QVariant::fromValue(contact_)},
                      {"familliesId", QVariant::fromValue(familiesIndexes.at(position))}});
}

void CustomerDashboardViewController::resizeEvent(QResizeEvent* event)
{
    ViewController::resizeEvent(event);
    // After a rotation the pie is drawn again at the new size from the same rows.
    if (isViewLoaded() && chart && pieChartView && event->oldSize().isValid() && event->oldSize() != event->size()) {
        QPointer<CustomerDashboardViewController> self(this);
        // Queued, so the chart view is deleted and replaced after this resize has been handled and
        // not in the middle of it. The guarded pointer covers a dashboard that is gone by then.
        QMetaObject::invokeMethod(
            this, [self] {
                if (self)
                    self->drawChart();
            },
            Qt::QueuedConnection);
    }
}

// ---- Screens opened --------------------------------------------------------------------------

void CustomerDashboardViewController::pushScreen(ViewController* screen)
{
    pushOnNavigation(this, screen);
}

ViewController* CustomerDashboardViewController::openByIdentifier(const QString& identifier,
                                                                  const QList<QPair<const char*, QVariant>>& properties)
{
    // The screen is sought on the storyboard this dashboard came from, with "Main" as the fallback
    // for one that names none.
    const QString board = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    // An unregistered screen is a quiet no-op for the user: null is returned and nothing is
    // pushed.
    if (!Storyboard::isRegistered(board, identifier))
        return nullptr;
    ViewController* screen = Storyboard::instantiate(board, identifier);
    if (!screen)
        return nullptr;
    // Properties are set before the push, so the screen has them when it loads.
    // QObject::setProperty() turns an undeclared name into a dynamic property without complaint,
    // so the names must match those of the target exactly, including unusual spellings such as
    // "familliesId".
    for (const auto& [name, value] : properties)
        screen->setProperty(name, value);
    pushScreen(screen);
    return screen;
}

void CustomerDashboardViewController::editCurrentObject()
{
    if (!contact_)
        return;
    // The editor gets the same shared record and changes it in place. The subclass names the
    // editor that fits its kind of customer.
    openByIdentifier(editorIdentifier(), {{"contact", QVariant::fromValue(contact_)}, {"isNew", false}});
}

void CustomerDashboardViewController::btSales_Click()
{
    const QString board = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    if (!Storyboard::isRegistered(board, QStringLiteral("receiptViewController")))
        return;
    // The steps of openByIdentifier() are repeated here because the shared receipts and the
    // navigation item must also be prepared between creating the screen and pushing it.
    ViewController* receipts = Storyboard::instantiate(board, QStringLiteral("receiptViewController"));
    if (!receipts)
        return;
    receipts->setProperty("isLoadReceiptsAvailable", false);
    // The receipts of the customer shown, whatever a later read of another has left.
    StateController::shared()._receiptView = receipts_;
    receipts->navigationItem()->setLeftItemsSupplementBackButton(true);
    pushScreen(receipts);
}

void CustomerDashboardViewController::openCustomerWorkOrders()
{
    // Unlike reload(), a button can be tapped while there is no customer, so the check is made
    // here as well.
    if (!contact_)
        return;
    openByIdentifier(QStringLiteral("workOrdersViewController"), {{"isSlideMenuEnabled", false},
                                                                  {"contact", QVariant::fromValue(contact_)},
                                                                  {"isAddNewOrderEnabled", true}});
}

void CustomerDashboardViewController::buttonClinicalStatus_Click()
{
    openByIdentifier(QStringLiteral("history"), {{"contact", QVariant::fromValue(contact_)},
                                                 {"isAddNewCSEnable", true},
                                                 {"isSlideMenuEnabled", false},
                                                 {"loadRecentClinicalStatus", false}});
}

void CustomerDashboardViewController::tabBarDidSelectItem(int tag)
{
    if (!contact_)
        return;
    if (tag == kDocumentsTag) {
        openByIdentifier(QStringLiteral("documentsViewController"), {{"contact", QVariant::fromValue(contact_)}});
    } else if (tag == kAppointmentsTag) {
        // The screen's properties carry only the ContactId, so the record itself is put into
        // appointmentContact first, before the screen is created.
        appointmentContact = contact_;
        openByIdentifier(QStringLiteral("appointmentsViewController"),
                         {{"isSlideButtonEnabled", false}, {"contactId", contact_->ContactId}});
    }
}

// ---- The twins -----------------------------------------------------------------------------------

DetailViewController::DetailViewController(QWidget* parent)
    : CustomerDashboardViewController(parent)
{
    setObjectName(QStringLiteral("detailViewController"));
}

QString DetailViewController::navigationTitle() const
{
    // The title is already asked for in viewDidLoad(), when a customer may not have been set, so a
    // missing one gives an empty title.
    return contact() ? contact()->fullName() : QString();
}

// Called once by viewDidLoad(), before the common lines are added, so these two head the panel.
void DetailViewController::addNameLines(QVBoxLayout* panel)
{
    fullName = makeLine(QStringLiteral("fullName"), contactInfoView, true);
    gender = makeLine(QStringLiteral("gender"), contactInfoView);
    panel->addWidget(fullName);
    panel->addWidget(gender);
}

void DetailViewController::fillNameLines()
{
    // The customer is used unchecked because fillContactPanel(), which calls this, has already
    // returned when there is none.
    fullName->setText(contact()->fullName());
    showOptional(gender, contact()->birthInfo());
}

LegalPersonDetailViewController::LegalPersonDetailViewController(QWidget* parent)
    : CustomerDashboardViewController(parent)
{
    setObjectName(QStringLiteral("LegalPersonDetailViewController"));
}

QString LegalPersonDetailViewController::navigationTitle() const
{
    // A company keeps its name in FirstName, so the title uses that field alone and not
    // fullName(), as a person's does.
    return contact() ? contact()->FirstName : QString();
}

void LegalPersonDetailViewController::addNameLines(QVBoxLayout* panel)
{
    // All five labels start out as children of contactInfoView; the three numbers then move into
    // lines of their own through captioned().
    companyName = makeLine(QStringLiteral("companyName"), contactInfoView, true);
    delegateName = makeLine(QStringLiteral("delegateName"), contactInfoView);
    vatNumber = makeLine(QStringLiteral("vatNumber"), contactInfoView);
    tel = makeLine(QStringLiteral("tel"), contactInfoView);
    lfEIDestinationCode = makeLine(QStringLiteral("lfEIDestinationCode"), contactInfoView);
    panel->addWidget(companyName);
    panel->addWidget(delegateName);
    // Each number under the editor's caption of its field.
    panel->addWidget(captioned(vatNumber, QStringLiteral("VAT number")));
    panel->addWidget(captioned(tel, QStringLiteral("Phone")));
    panel->addWidget(captioned(lfEIDestinationCode, QStringLiteral("EIDestinationCode")));
}

void LegalPersonDetailViewController::fillNameLines()
{
    const Contact& record = *contact();
    // FirstName holds the company's name and LastName that of its delegate. Both are set directly,
    // since these two lines have no caption to hide.
    companyName->setText(record.FirstName);
    delegateName->setText(record.LastName);
    // These three labels are captioned, so a number that is unset or empty hides its caption along
    // with it.
    showOptional(vatNumber, record.VatCode);
    showOptional(tel, record.Tel);
    showOptional(lfEIDestinationCode, record.EIDestinationCode);
}
