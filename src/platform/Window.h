#pragma once
#include <QPointer>
#include <QWidget>

class ViewController;

// The application's one main window (1180 x 820, titled "Brevan"): it holds the root screen, applies
// the stylesheet, and is the layer over which presented screens and alert sheets appear. The root
// appears when the window is shown and disappears when it is hidden.
class Window : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kSize{1180, 820};

    explicit Window(QWidget* parent = nullptr);

    // The window adopts `root`; the previous root disappears and is released as ViewController
    // describes (deleted unless kept).
    void setRootViewController(ViewController* root);
    ViewController* rootViewController() const { return root_; }

    // Applies resources/style.qss to the whole application, once, with the application's font
    // and text colour.
    static void applyStyleSheet();

    // Where a dialog or an alert opened with no screen of its own goes: the active window, else
    // the application's window shown; null when neither is.
    static QWidget* dialogHost();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<ViewController> root_;
};
