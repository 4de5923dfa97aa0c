/*
 * Shows one centred title and hides any navigation bar as the screen is about to appear.
 */
#include "shell/SplashScreenViewController.h"

#include "platform/NavigationController.h"

#include <QLabel>
#include <QVBoxLayout>

SplashScreenViewController::SplashScreenViewController()
{
    setObjectName(QStringLiteral("splashScreenViewController"));
}

void SplashScreenViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Without this, a QWidget subclass does not paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    // This stretch and its equal below the label split the spare height, keeping the title
    // centred.
    layout->addStretch(1);
    auto* name = new QLabel(QStringLiteral("Brevan"), this);
    name->setObjectName(QStringLiteral("splashTitle"));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    layout->addStretch(1);
}

void SplashScreenViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
}
