/*
 * Keeps one replaceable callback for the whole process and asks it anew on each current() call,
 * storing no screen.
 */
#include "ui/MenuCartScreen.h"

namespace {
MenuCartScreen::Source& installedSource()
{
    static MenuCartScreen::Source source;
    return source;
}
}

void MenuCartScreen::setSource(Source source)
{
    installedSource() = std::move(source);
}

ViewController* MenuCartScreen::current()
{
    const Source& source = installedSource();
    return source ? source() : nullptr;
}
