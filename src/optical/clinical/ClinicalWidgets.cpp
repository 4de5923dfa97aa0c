/*
 * Supplies building blocks for forms: labels inside line edits, a scrolling form, picker input and
 * icons painted in code. Two event filters add the behaviour; each is a child of the widget it
 * watches, so callers neither keep nor delete it. Both kinds of side label are made by rightLabel,
 * and drawnIcon only wraps the result of drawnImage.
 */
#include "optical/clinical/ClinicalWidgets.h"

#include "platform/BarButtonItem.h"
#include "platform/InputViews.h"
#include "platform/Toolbar.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace clinicalui {

namespace {
// Hides the side label while its field has the focus.
class SideLabelWatcher : public QObject
{
public:
    SideLabelWatcher(QLineEdit* field, QLabel* label)
        : QObject(field)
        , label_(label)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            label_->hide();
        else if (event->type() == QEvent::FocusOut)
            label_->show();
        // Only observes: returning true would keep the focus event from the field, which needs it
        // for its cursor and editing.
        return false;
    }

private:
    QLabel* label_;
};

// Ends the editing of the screen's focused field on a tap of the form's background.
class BackgroundTapWatcher : public QObject
{
public:
    BackgroundTapWatcher(QWidget* background, QWidget* screen)
        : QObject(background)
        , screen_(screen)
    {
        background->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // Clearing the focus sends the field a FocusOut, which also brings back a side label
            // hidden during editing.
            if (QWidget* focused = screen_->focusWidget())
                focused->clearFocus();
        }
        return false;
    }

private:
    QWidget* screen_;
};

// Places a fixed-size label inside the field through a layout set on the field itself, so it
// follows the right edge when the field is resized.
QLabel* rightLabel(QLineEdit* field, const QString& text, int width, int height)
{
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->addStretch(1);
    auto* label = new QLabel(text, field);
    label->setObjectName(field->objectName() + QStringLiteral("SideLabel"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedSize(width, height);
    // Clicks on the label fall through to the field, which then takes the focus as usual.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, sideLabelColour());
    label->setPalette(palette);
    // An inherited style sheet takes precedence over the palette, so the colour is set in both
    // ways.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(sideLabelColour().name()));
    layout->addWidget(label);
    // Keeps typed text from running under the label: a 100-pixel label reserves 106, the extra 6
    // matching the layout's right margin.
    field->setTextMargins(0, 0, width + 6, 0);
    return label;
}
}

// Installs the screen's top-level layout, so the screen must not have one yet. The scroll area is
// handed back through the reference parameter.
QWidget* installScrollForm(QWidget* screen, QScrollArea*& scrollView)
{
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    scrollView = new QScrollArea(screen);
    scrollView->setObjectName(QStringLiteral("scrollView"));
    scrollView->setWidgetResizable(true);
    scrollView->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("contentView"));
    scrollView->setWidget(content);
    outer->addWidget(scrollView, 1);
    // Presses that the form's widgets ignore travel up to the viewport, so blank areas of the
    // content count as background too.
    new BackgroundTapWatcher(scrollView->viewport(), screen);
    return content;
}

QColor sideLabelColour()
{
    return QColor::fromRgbF(0.78f, 0.78f, 0.80f, 1.0f);
}

QLabel* placeholderToSideLabel(QLineEdit* field)
{
    if (!field || field->placeholderText().isEmpty())
        return nullptr;
    QFont font = field->font();
    font.setPointSize(17);
    // Copied before the placeholder is cleared below. As it is then empty, a second call on the
    // same field returns null and adds no second label.
    const QString text = field->placeholderText();
    const int width = QFontMetrics(font).horizontalAdvance(text);
    QLabel* label = rightLabel(field, text, width, qMax(field->height(), field->minimumHeight()));
    // rightLabel fixed both dimensions. These two calls release the height, so the label grows
    // with the field, and leave the width fixed.
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    field->setPlaceholderText(QString());
    new SideLabelWatcher(field, label);
    return label;
}

QLabel* rangeSideLabel(QLineEdit* field, const QString& range)
{
    return field ? rightLabel(field, range, 100, 22) : nullptr;
}

void installPickerInput(QLineEdit* field, QWidget* picker, QWidget* screen, const QList<BarButtonItem*>& toolbarItems)
{
    // The panel is at least 200 high and at least as wide as the screen is at this moment: a
    // picker with a minimum height of 160 gets 200, one with 240 keeps 240.
    InputViews::setPickerInput(field, picker,
                               QSize(qMax(screen->width(), picker->minimumWidth()), qMax(picker->minimumHeight(), 200)),
                               QStringLiteral("pickerContainer"), QStringLiteral("pickerToolbar"), toolbarItems);
}

// Paints on a transparent square with coordinates given as fractions of its side, so the shapes
// scale with the size. An unknown name yields a fully transparent image.
QImage drawnImage(const QString& name, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 122, 255);
    // The stroke grows with the picture but never drops below 2: size 50 gives about 3.6, and
    // anything under 28 gets 2.
    QPen pen(ink, qMax(2.0, size / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // A double, so that divisions such as s / 14 keep their fraction.
    const double s = size;
    if (name == QLatin1String("more")) {
        painter.setBrush(ink);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i)
            painter.drawEllipse(QPointF(s * (0.25 + 0.25 * i), s / 2), s / 14, s / 14);
    } else if (name == QLatin1String("add")) {
        painter.drawLine(QPointF(s / 2, s * 0.22), QPointF(s / 2, s * 0.78));
        painter.drawLine(QPointF(s * 0.22, s / 2), QPointF(s * 0.78, s / 2));
    } else if (name == QLatin1String("glasses")) {
        painter.drawEllipse(QRectF(s * 0.08, s * 0.38, s * 0.34, s * 0.28));
        painter.drawEllipse(QRectF(s * 0.58, s * 0.38, s * 0.34, s * 0.28));
        // Angles count in sixteenths of a degree, so 180 * 16 draws the upper half of the ellipse,
        // the bridge between the two glasses.
        painter.drawArc(QRectF(s * 0.42, s * 0.42, s * 0.16, s * 0.12), 0, 180 * 16);
    } else if (name == QLatin1String("lens")) {
        QPainterPath path;
        path.moveTo(s * 0.15, s * 0.6);
        // Both curves share their end points but bend to different heights, which leaves a
        // crescent.
        path.quadTo(s * 0.5, s * 0.05, s * 0.85, s * 0.6);
        path.quadTo(s * 0.5, s * 0.45, s * 0.15, s * 0.6);
        painter.drawPath(path);
    } else if (name == QLatin1String("eye")) {
        QPainterPath path;
        path.moveTo(s * 0.08, s * 0.5);
        path.quadTo(s * 0.5, s * 0.1, s * 0.92, s * 0.5);
        path.quadTo(s * 0.5, s * 0.9, s * 0.08, s * 0.5);
        painter.drawPath(path);
        // The brush is set only after the outline is drawn, so the eye stays hollow and just the
        // pupil is filled.
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(s / 2, s / 2), s * 0.12, s * 0.12);
    }
    return image;
}

QIcon drawnIcon(const QString& name, int size)
{
    return QIcon(QPixmap::fromImage(drawnImage(name, size)));
}

}
