/*
 * Shows a description text with a version line below it. viewDidLoad builds the widgets, and
 * viewWillAppear writes the version line anew at each appearance, so a back office version learned
 * in the meantime is picked up.
 */
#include "shell/AboutAppViewController.h"

#include "backoffice/StateController.h"
#include "platform/Localization.h"

#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

AboutAppViewController::AboutAppViewController(QWidget* parent) : ViewController(parent)
{
    setObjectName(QStringLiteral("aboutAppViewController"));
}

QString AboutAppViewController::versionText()
{
    QString text = localized(QStringLiteral("App version")) + QChar(' ') + StateController::appVersion();
    // May still be empty, in which case the dash and the second caption are left out too.
    const QString wsVersion = StateController::shared().wsVersionString;
    if (!wsVersion.isEmpty())
        text += QStringLiteral(" - ") + localized(QStringLiteral("Ws version")) + QChar(' ') + wsVersion;
    return text;
}

void AboutAppViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("About app")));

    textView = new QTextBrowser(this);
    textView->setObjectName(QStringLiteral("textView"));
    textView->setReadOnly(true);
    textView->setOpenExternalLinks(true);
    textView->setTextInteractionFlags(Qt::TextBrowserInteraction);
    textView->setPlainText(localized(QStringLiteral("AboutAppDescription")));
    textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height is fixed, so a longer description scrolls inside the box, and the stretch below
    // takes the remaining space.
    textView->setFixedHeight(260);

    lfAppVersion = new QLabel(this);
    lfAppVersion->setObjectName(QStringLiteral("lfAppVersion"));
    lfAppVersion->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(20);
    layout->addWidget(textView);
    layout->addWidget(lfAppVersion);
    layout->addStretch(1);
}

void AboutAppViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The pointer is null until viewDidLoad has made the label, and again if the label is deleted.
    if (lfAppVersion)
        lfAppVersion->setText(versionText());
}
