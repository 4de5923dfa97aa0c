#include "ui/WedgeCodeReader.h"

#include "backoffice/ProgressOverlay.h"
#include "ui/ActivityView.h"

#include <QLineEdit>

WedgeCodeReader::WedgeCodeReader(QLineEdit* field, std::function<void(const QString&)> take)
    : QObject(field)
    , field_(field)
    , take_(std::move(take))
{
    setObjectName(QStringLiteral("wedgeCodeReader"));
    ActivityView::letKeysThrough(field);
    connect(field, &QLineEdit::returnPressed, this, &WedgeCodeReader::submit);
}

void WedgeCodeReader::submit()
{
    if (!field_)
        return;
    waiting_.append(field_->text());
    field_->clear();
    handOver();
}

void WedgeCodeReader::handOver()
{
    if (waiting_.isEmpty() || handOverAsked_)
        return;
    ProgressOverlay& overlay = ProgressOverlay::current();
    if (overlay.isShown()) {
        // Asked again once the last answer is in; the code's own request then shows the
        // overlay again, and the next code waits for it in turn.
        handOverAsked_ = true;
        overlay.whenHidden(this, [this] {
            handOverAsked_ = false;
            handOver();
        });
        return;
    }
    const QString code = waiting_.takeFirst();
    if (take_)
        take_(code);
    handOver();
}
