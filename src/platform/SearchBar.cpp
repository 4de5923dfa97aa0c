/*
 * Combines a line edit, a Cancel button and a segmented scope control, and passes on what they
 * report as signals of its own. Typing, the return key, Cancel and scope taps are connected signal
 * to signal in the constructor, while focus changes reach eventFilter(), which turns them into the
 * begin and end reports. Text, placeholder and scopes live in the child widgets and are read from
 * there; only the Cancel flag is kept here.
 */
#include "platform/SearchBar.h"

#include "platform/Localization.h"
#include "platform/SegmentedControl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SearchBar::SearchBar(QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), cancel_(new QPushButton(localized(QStringLiteral("Cancel")), this)),
      scopes_(new SegmentedControl(this))
{
    setObjectName(QStringLiteral("searchBar"));
    // Without this attribute a QWidget subclass does not paint a background given by a style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setClearButtonEnabled(true);
    field_->setInputMethodHints(Qt::ImhNoPredictiveText);
    // Editing begins with a tap (or beginEditing), never because a window or screen shows and
    // hands the keyboard to its first field.
    field_->setFocusPolicy(Qt::ClickFocus);
    field_->installEventFilter(this);
    cancel_->setObjectName(QStringLiteral("searchCancelButton"));
    cancel_->setFlat(true);
    // A click on Cancel must not take the focus from the field, or editing would be reported as
    // ended before the click is.
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->hide();
    scopes_->setObjectName(QStringLiteral("scopeBar"));
    scopes_->hide();

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(field_, 1);
    row->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    layout->addLayout(row);
    layout->addWidget(scopes_);

    // textEdited, unlike textChanged, stays silent on setText().
    connect(field_, &QLineEdit::textEdited, this, &SearchBar::textDidChange);
    connect(field_, &QLineEdit::returnPressed, this, &SearchBar::searchButtonClicked);
    connect(cancel_, &QPushButton::clicked, this, &SearchBar::cancelButtonClicked);
    connect(scopes_, &SegmentedControl::valueChanged, this, &SearchBar::selectedScopeButtonIndexDidChange);
}

QString SearchBar::text() const
{
    return field_->text();
}

void SearchBar::setText(const QString& text)
{
    field_->setText(text);
}

QString SearchBar::placeholder() const
{
    return field_->placeholderText();
}

void SearchBar::setPlaceholder(const QString& placeholder)
{
    field_->setPlaceholderText(placeholder);
}

void SearchBar::setShowsCancelButton(bool shows, bool animated)
{
    Q_UNUSED(animated);
    // Kept apart from the button's visibility, since isVisible() is false while the bar itself is
    // hidden.
    showsCancel_ = shows;
    cancel_->setVisible(shows);
}

QStringList SearchBar::scopeButtonTitles() const
{
    QStringList titles;
    for (int index = 0; index < scopes_->numberOfSegments(); ++index)
        titles << scopes_->titleForSegment(index);
    return titles;
}

void SearchBar::setScopeButtonTitles(const QStringList& titles)
{
    // Read first, because removeAllSegments() clears the selection. Index 1 survives a change to
    // three titles; no selection (-1) becomes 0; index 2 with only two new titles ends as no
    // selection.
    const int selected = scopes_->selectedSegmentIndex();
    scopes_->removeAllSegments();
    for (const QString& title : titles)
        scopes_->insertSegment(title, scopes_->numberOfSegments(), false);
    scopes_->setSelectedSegmentIndex(titles.isEmpty() ? SegmentedControl::kNoSegment : std::max(0, selected));
    scopes_->setVisible(!titles.isEmpty());
}

int SearchBar::selectedScopeButtonIndex() const
{
    return scopes_->selectedSegmentIndex();
}

void SearchBar::setSelectedScopeButtonIndex(int index)
{
    scopes_->setSelectedSegmentIndex(index);
}

void SearchBar::beginEditing()
{
    // In an active window this sends FocusIn, which eventFilter() reports; the check below then
    // finds the focus and does not report again.
    field_->setFocus(Qt::OtherFocusReason);
    // A window that is not active gives no focus event: the beginning is reported all the same.
    if (!field_->hasFocus())
        Q_EMIT textDidBeginEditing();
}

void SearchBar::endEditing()
{
    if (field_->hasFocus())
        field_->clearFocus();
}

bool SearchBar::isEditing() const
{
    return field_->hasFocus();
}

// Only observes: the event goes on to the field, which still handles its own focus.
bool SearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::FocusIn)
        Q_EMIT textDidBeginEditing();
    else if (watched == field_ && event->type() == QEvent::FocusOut)
        Q_EMIT textDidEndEditing();
    return QWidget::eventFilter(watched, event);
}
