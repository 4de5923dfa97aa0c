#pragma once

#include <functional>

class ViewController;

// The alert that screens show when a back-office request has failed.
class NetworkController
{
public:
    // "No network connection!" / "Check your internet settings and try again" with one "Ok"
    // button that closes it and then runs `closed` when given (a camera scan resumes),
    // presented on `screen`, animated.
    static void showNoConnectionAlert(ViewController* screen, std::function<void()> closed = {});
};
