#pragma once
#include <QUrl>
#include <memory>

// Hands a link to the application that opens it (a messaging application's own scheme, say).
// The desktop's asks the system (QDesktopServices); tests put a recorder in its place.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Whether an application is there to open links of this kind.
    virtual bool canOpenUrl(const QUrl& url) const = 0;
    // False when it could not be handed over.
    virtual bool openUrl(const QUrl& url) = 0;

    static UrlOpener& current();
    // Null returns to the desktop's.
    static void setCurrent(std::unique_ptr<UrlOpener> opener);
};

// Web and file links always open; a link of another scheme when the desktop's MIME
// associations name a handler for it (x-scheme-handler/<scheme>).
class DesktopUrlOpener : public UrlOpener
{
public:
    bool canOpenUrl(const QUrl& url) const override;
    bool openUrl(const QUrl& url) override;
};
