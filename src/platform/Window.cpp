/*
 * Sets up the application's main window and ties its root screen's appearance to the window's own
 * visibility. The constructor prepares a layout without margins and the application-wide style;
 * setRootViewController puts a screen into that layout and swaps it in through
 * ViewController::transition. Show and hide events then go to whichever screen root_ points at,
 * and to none when it is null.
 */
#include "platform/Window.h"

#include "platform/Resources.h"
#include "platform/Theme.h"
#include "platform/ViewController.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QShowEvent>
#include <QVBoxLayout>

Window::Window(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Brevan"));
    setAttribute(Qt::WA_StyledBackground);
    resize(kSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's size is the tablet's, not the content's minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    applyStyleSheet();
}

void Window::setRootViewController(ViewController* root)
{
    if (root == root_)
        return;
    ViewController* old = root_;
    if (root) {
        root->adopted();
        root->removeFromParentViewController();
        layout()->addWidget(root);
        // Stays hidden until the transition's callback below shows it, just before the old root is
        // hidden.
        root->hide();
    }
    // Set before the transition, so code that runs during it already gets the new screen from
    // rootViewController().
    root_ = root;
    ViewController::Change change;
    change.from = old;
    change.to = root;
    ViewController::transition(change, isVisible(), false, [root, old](bool, std::function<void()> done) {
        if (root)
            root->show();
        if (old)
            old->hide();
        done();
    });
    if (old) {
        layout()->removeWidget(old);
        ViewController::releaseRemoved(old);
    }
}

void Window::applyStyleSheet()
{
    // Becomes true only once the stylesheet is installed: when the file can't be opened, the next
    // call runs the whole setup again.
    static bool applied = false;
    if (applied)
        return;
    initBrevanResources();
    // The text every widget starts from; a widget may set its own, and the stylesheet leaves it
    // alone unless a rule names that widget.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Helvetica Neue"), QStringLiteral("Arial")});
    font.setPixelSize(15);
    QApplication::setFont(font);
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, Theme::text);
    QApplication::setPalette(palette);

    QFile file(QStringLiteral(":/style/style.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Window: no stylesheet in the resources");
        return;
    }
    qApp->setStyleSheet(Theme::resolve(QString::fromUtf8(file.readAll())));
    applied = true;
}

QWidget* Window::dialogHost()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<Window*>(window) && window->isVisible())
            return window;
    }
    return nullptr;
}

void Window::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored; only
    // a show made by the program counts as an appearance.
    if (!event->spontaneous() && root_) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

void Window::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && root_) {
        root_->beginAppearanceTransition(false, false);
        root_->endAppearanceTransition();
    }
}
