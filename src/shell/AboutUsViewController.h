#pragma once
#include "platform/ViewController.h"

#include <QPointer>

class QTextBrowser;

// The maker's company information and contact details (from the bundle's configuration).
class AboutUsViewController : public ViewController
{
    Q_OBJECT
public:
    explicit AboutUsViewController(QWidget* parent = nullptr);

    QPointer<QTextBrowser> textView;

    // The text shown: the company information, then the contact details.
    static QString aboutText();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
