#pragma once

class ViewController;

// The alert that screens show when a back-office request has failed.
class NetworkController
{
public:
    // "No network connection!" / "Check your internet settings and try again" with one "Ok"
    // button that only closes it, presented on `screen`, animated.
    static void showNoConnectionAlert(ViewController* screen);
};
