#pragma once
#include "platform/MailComposer.h"
#include "platform/ViewController.h"
#include "ui/SlideMenuControllerDelegate.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>

class QListWidget;

// A row of the help screen: an image and a title.
class HelpCustomCell : public QWidget
{
    Q_OBJECT
public:
    explicit HelpCustomCell(QWidget* parent = nullptr);

    QPointer<QLabel> defaultImage;
    QPointer<QLabel> title;
};

// The last entry of the main menu: report a problem by e-mail, about us, about the application.
class HelpViewController : public ViewController, public MailComposeDelegate, public SlideMenuControllerDelegate
{
    Q_OBJECT
public:
    explicit HelpViewController(QWidget* parent = nullptr);

    QPointer<QListWidget> tableView;
    // "Report a problem", "About us", "About app", localized.
    const QStringList tableRows;

    // The image of each row, from the application's resources (drawn when missing).
    static QString rowImageName(int row);
    // Row selection: 0 the problem report, 1 about us, 2 about app.
    void didSelectRow(int row);
    void reportProblem();

    void mailComposeController(MailComposer* composer, Result result, const QString& error) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
};
