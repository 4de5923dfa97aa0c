/*
 * Shows three fixed rows and turns a click into either a mail or a pushed screen. The row number
 * is the link between the parts: tableRows gives the title, rowImageName the picture and
 * didSelectRow the action, so a change of order has to be made in all of them and in the drawn
 * pictures of rowImage. viewDidLoad builds the list once, and viewDidAppear clears the highlight
 * when the user comes back from a pushed screen. The problem report leaves through a Mail and ends
 * in mailComposeController.
 */
#include "shell/HelpViewController.h"

#include "platform/BundleInfo.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Resources.h"
#include "platform/Storyboard.h"
#include "ui/Mail.h"
#include "ui/MenuButton.h"

#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Used for each item's size hint and for the height of the whole list, so the two stay in step.
constexpr int kRowHeight = 84;
constexpr int kImageSize = 48;

// The row's picture from the application's images; a drawn one in the same spirit when the
// resources carry none.
QPixmap rowImage(int row)
{
    // Comes before the lookup, because the ":/" path below is searched in the Qt resources.
    initBrevanResources();
    const QString path = QStringLiteral(":/images/") + HelpViewController::rowImageName(row);
    if (QFile::exists(path))
        return QPixmap(path).scaled(kImageSize, kImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // 96 x 96 pixels at a ratio of 2 make a 48 x 48 picture that stays sharp on dense displays;
    // the painter's coordinates below are in the 48-unit space.
    QPixmap pixmap(kImageSize * 2, kImageSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A margin of 2 on each side leaves 44 x 44, so the smoothed edge is not cut off.
    const QRectF area(2, 2, kImageSize - 4, kImageSize - 4);
    QFont font = painter.font();
    font.setPixelSize(26);
    font.setBold(true);
    QString sign;
    if (row == 0) {
        painter.setBrush(QColor(0xE5, 0x39, 0x35));
        painter.drawEllipse(area);
        sign = QStringLiteral("!");
    } else if (row == 1) {
        painter.setBrush(QColor(0x00, 0x7A, 0xFF));
        painter.drawEllipse(area);
        font.setFamily(QStringLiteral("DejaVu Serif"));
        font.setItalic(true);
        sign = QStringLiteral("i");
    } else {
        painter.setBrush(QColor(0x1F, 0x5F, 0x9F));
        painter.drawRoundedRect(area, 10, 10);
        font.setPixelSize(28);
        sign = QStringLiteral("B");
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter, sign);
    // The painter has to let go of the pixmap before it is handed out.
    painter.end();
    return pixmap;
}

}

// Both labels are children of the cell and go with it. The picture keeps its fixed size, and the
// stretch of 1 gives the title the remaining width.
HelpCustomCell::HelpCustomCell(QWidget* parent) : QWidget(parent), defaultImage(new QLabel(this)), title(new QLabel(this))
{
    setObjectName(QStringLiteral("cell"));
    defaultImage->setObjectName(QStringLiteral("defaultImage"));
    defaultImage->setFixedSize(kImageSize, kImageSize);
    defaultImage->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("title"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(28, 0, 28, 0);
    layout->setSpacing(22);
    layout->addWidget(defaultImage);
    layout->addWidget(title, 1);
}

// The titles are localized once, here: tableRows is const, so a screen keeps these texts for its
// whole life.
HelpViewController::HelpViewController(QWidget* parent)
    : ViewController(parent),
      tableRows({localized(QStringLiteral("Report a problem")), localized(QStringLiteral("About us")),
                 localized(QStringLiteral("About app"))})
{
    setObjectName(QStringLiteral("helpViewController"));
}

QString HelpViewController::rowImageName(int row)
{
    switch (row) {
    case 0:
        return QStringLiteral("error.png");
    case 1:
        return QStringLiteral("Info.png");
    case 2:
        return QStringLiteral("logo.jpg");
    default:
        return {};
    }
}

void HelpViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    SlideMenu::installMenuButton(this);
    setTitle(localized(QStringLiteral("Help")));

    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setFrameShape(QFrame::NoFrame);
    tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setFocusPolicy(Qt::NoFocus);
    // Three rows of 84 give 252, which shows the whole list; with both scroll bars off, nothing
    // would hint at a hidden row.
    tableView->setFixedHeight(kRowHeight * int(tableRows.size()));
    for (int row = 0; row < tableRows.size(); ++row) {
        auto* item = new QListWidgetItem(tableView);
        item->setSizeHint(QSize(0, kRowHeight));
        auto* cell = new HelpCustomCell;
        cell->title->setText(tableRows.at(row));
        cell->defaultImage->setPixmap(rowImage(row));
        // The list takes ownership of the cell, which is why it is created without a parent.
        tableView->setItemWidget(item, cell);
    }
    connect(tableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { didSelectRow(tableView->row(item)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->addWidget(tableView);
    layout->addStretch(1);
}

void HelpViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (tableView) {
        tableView->clearSelection();
        // Clearing the selection leaves the current item in place, so that is reset separately.
        tableView->setCurrentItem(nullptr);
    }
}

void HelpViewController::didSelectRow(int row)
{
    if (tableView && row >= 0 && row < tableView->count())
        tableView->setCurrentRow(row);
    switch (row) {
    case 0:
        if (MailComposer::canSendMail())
            reportProblem();
        else
            showMailUnavailableAlert(this);
        // Nothing is pushed over the screen: the row lets go at once.
        if (tableView)
            tableView->clearSelection();
        break;
    case 1:
    case 2: {
        // Without a storyboard name of its own the screen falls back on "Second", where
        // registerHelpScreens puts both targets.
        const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Second") : storyboardName();
        const QString identifier = row == 1 ? QStringLiteral("aboutUsViewController") : QStringLiteral("aboutAppViewController");
        ViewController* screen = Storyboard::instantiate(storyboard, identifier);
        if (!screen)
            return;
        // Without a navigation controller nobody would take over the new screen, so it is deleted
        // here.
        if (NavigationController* navigation = navigationController())
            navigation->pushViewController(screen, true);
        else
            delete screen;
        break;
    }
    default:
        break;
    }
}

void HelpViewController::reportProblem()
{
    Mail mail;
    mail.viewController = this;
    // A missing bundle value gives an empty address; the composer is still presented, with the
    // recipient blank.
    mail.email = BundleInfo::value(QStringLiteral("MakerProblemReportEmail")).value_or(QString());
    mail.subject = QStringLiteral("Reporting the problem");
    mail.message = QString();
    mail.isHTMLMessage = false;
    mail.presentComposer();
}

void HelpViewController::mailComposeController(MailComposer* composer, Result, const QString&)
{
    // Sent, saved, cancelled or failed: the composer closes.
    if (composer)
        composer->dismiss();
}
