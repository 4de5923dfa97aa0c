#pragma once
#include "platform/ViewController.h"

#include <QPointer>

class QLabel;
class QTextBrowser;

// The application's description, its version and the back office's.
class AboutAppViewController : public ViewController
{
    Q_OBJECT
public:
    explicit AboutAppViewController(QWidget* parent = nullptr);

    QPointer<QTextBrowser> textView;
    QPointer<QLabel> lfAppVersion;

    // "App version 1.0.0", then " - Ws version …" when the back office's version is known.
    static QString versionText();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
