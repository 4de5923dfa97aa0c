#pragma once
#include "platform/ViewController.h"

// Shown inside the container while the automatic login waits for the server.
class SplashScreenViewController : public ViewController
{
    Q_OBJECT
public:
    SplashScreenViewController();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
