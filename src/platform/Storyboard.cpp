/*
 * Keeps one table of screen factories and makes screens from it by storyboard name and identifier.
 * Registration fills the table; instantiate() looks the pair up, runs the factory and stamps both
 * names on the new screen, which wrongClass() later reads for its message.
 */
#include "platform/Storyboard.h"

#include "platform/ViewController.h"

#include <QDebug>
#include <QHash>

namespace {
using Key = std::pair<QString, QString>;

// Built on first use, so it exists whenever the first registration comes.
QHash<Key, Storyboard::Factory>& factories()
{
    static QHash<Key, Storyboard::Factory> registry;
    return registry;
}
}

void Storyboard::registerScreen(const QString& storyboard, const QString& identifier, Factory factory)
{
    factories().insert({storyboard, identifier}, std::move(factory));
}

bool Storyboard::isRegistered(const QString& storyboard, const QString& identifier)
{
    return factories().contains({storyboard, identifier});
}

ViewController* Storyboard::instantiate(const QString& storyboard, const QString& identifier)
{
    const auto found = factories().constFind({storyboard, identifier});
    // An empty std::function counts as not registered, since calling it would throw.
    if (found == factories().constEnd() || !*found) {
        qWarning().noquote() << QStringLiteral("Storyboard %1: no screen with identifier \"%2\"")
                                    .arg(storyboard, identifier);
        return nullptr;
    }
    // A factory may itself return null, which is passed on without a console line.
    ViewController* screen = (*found)();
    if (!screen)
        return nullptr;
    // Set after construction, so the screen's constructor cannot rely on them.
    screen->storyboardName_ = storyboard;
    screen->storyboardIdentifier_ = identifier;
    if (screen->objectName().isEmpty())
        screen->setObjectName(identifier);
    return screen;
}

void Storyboard::wrongClass(ViewController* screen, const char* wanted)
{
    qWarning().noquote() << QStringLiteral("Storyboard %1: screen \"%2\" is a %3, not a %4")
                                .arg(screen->storyboardName(), screen->storyboardIdentifier(),
                                     QString::fromLatin1(screen->metaObject()->className()),
                                     QString::fromLatin1(wanted));
    // The caller gets null and could not free the screen; it goes only after the message has read
    // its names.
    delete screen;
}
