#pragma once

// What a slide-out container tells about its panels. Every notification is optional: the bodies
// here do nothing. A delegate that is also a QObject is held weakly by the container.
class SlideMenuControllerDelegate
{
public:
    virtual ~SlideMenuControllerDelegate() = default;
    virtual void leftWillOpen() { }
    virtual void leftDidOpen() { }
    virtual void leftWillClose() { }
    virtual void leftDidClose() { }
    virtual void rightWillOpen() { }
    virtual void rightDidOpen() { }
    virtual void rightWillClose() { }
    virtual void rightDidClose() { }
};
