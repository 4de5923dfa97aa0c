#pragma once
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class SegmentedControl;

// The platform's search bar: a search field with a placeholder, a Cancel button beside it that
// its owner shows while the bar is in use, and scope buttons under it when titles are given.
// It tells its owner what the user does, as the platform's search-bar delegate hears it:
// editing began, the text changed by typing, the keyboard's search key, Cancel, a scope chosen.
// Changes made from code (setText, the scope index) are not reported, as on the tablet.
//
//   auto* bar = new SearchBar(this);
//   bar->setPlaceholder(localized("Search"));
//   connect(bar, &SearchBar::textDidBeginEditing, this, [bar] { bar->setShowsCancelButton(true, true); });
//   connect(bar, &SearchBar::searchButtonClicked, this, &Screen::search);
class SearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit SearchBar(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);

    bool showsCancelButton() const { return showsCancel_; }
    // Animated or not, the change is immediate.
    void setShowsCancelButton(bool shows, bool animated);

    // No titles: no scope bar.
    QStringList scopeButtonTitles() const;
    void setScopeButtonTitles(const QStringList& titles);
    int selectedScopeButtonIndex() const;
    void setSelectedScopeButtonIndex(int index);

    // Gives the field the keyboard (which reports the beginning of editing) or takes it away.
    void beginEditing();
    void endEditing();
    bool isEditing() const;

    QLineEdit* searchField() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    SegmentedControl* scopeBar() const { return scopes_; }

Q_SIGNALS:
    void textDidBeginEditing();
    void textDidEndEditing();
    // Typed, pasted or cleared with the field's clear button; never for setText().
    void textDidChange(const QString& text);
    void searchButtonClicked();
    void cancelButtonClicked();
    void selectedScopeButtonIndexDidChange(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    QPushButton* cancel_;
    SegmentedControl* scopes_;
    bool showsCancel_ = false;
};
