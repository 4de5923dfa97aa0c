#pragma once
// One custom feature of the glasses in the configurator's features table: its value in a text
// field, its name (with "*" when required) on the field's right. A feature with an editor type
// ("TEXT" and a length) takes typed upper-case ASCII text up to that length; one without picks
// its value from the feature's list. Every value reaches the glasses row as it is entered.

#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <QWidget>
#include <memory>
#include <optional>

class Features;
class GlassesConfiguration;
class QLabel;
class QScrollArea;

// What a feature's field accepts: ASCII without lower-case letters, and for a "TEXT<n>"
// editor type at most n characters (0 when n is not a number).
class FeatureTextValidator : public QValidator
{
    Q_OBJECT
public:
    explicit FeatureTextValidator(std::optional<QString> editorType, QObject* parent = nullptr);
    State validate(QString& input, int& position) const override;
    static int maximumLength(const QString& editorType);

private:
    std::optional<QString> editorType_;
};

class CustomGlassesFeaturesCell : public QWidget
{
    Q_OBJECT
public:
    // A touch-sized field with room above and below it, so that the fields of two rows never
    // touch and each shows its whole border.
    static constexpr int kFieldHeight = 44;
    static constexpr int kFieldRoom = 6;
    static constexpr int kRowHeight = kFieldHeight + 2 * kFieldRoom;

    explicit CustomGlassesFeaturesCell(QWidget* parent = nullptr);

    QPointer<QLineEdit> tfGlassesFeatures;
    std::shared_ptr<Features> feature;
    std::optional<QString> text;
    // The field being edited, kept above the keyboard in the screen's scroll view (set by the
    // table).
    QPointer<QLineEdit> activeField;
    QPointer<QScrollArea> scrollView;

    void configure(std::shared_ptr<Features> feature, std::shared_ptr<GlassesConfiguration> configuration);
    // A tap on the field: typing for a feature with an editor type, else the value picker.
    bool textFieldShouldBeginEditing();
    void textFieldDidBeginEditing();
    void textFieldDidEndEditing();
    // While editing: the keyboard's height becomes the scroll view's bottom inset, and the
    // field scrolls into what the keyboard leaves visible; the inset goes when it hides.
    void keyboardDidShowWithNotification(const QRect& endFrame);
    void keyboardWillHideWithNotification(const QRect& endFrame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void valueChosen(const QString& value);
    void textChanged(const QString& value);
    void observeKeyboard(bool observing);
    void setKeyboardInset(int height);

    std::weak_ptr<GlassesConfiguration> workOrderConfig_;
    QPointer<QLabel> nameLabel_;
    bool filling_ = false;
    QMetaObject::Connection keyboardShown_;
    QMetaObject::Connection keyboardHidden_;
};
