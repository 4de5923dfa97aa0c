#pragma once
#include "platform/ViewController.h"
#include "records/LensOrder.h"

#include <QPointer>
#include <optional>

class QLabel;

// One lens order with the prescription of both lenses: the right eye's values in the left
// column with their names first, the left eye's in the right column with their names last.
class LensOrderDetailViewController : public ViewController
{
    Q_OBJECT
public:
    explicit LensOrderDetailViewController(QWidget* parent = nullptr);

    std::optional<LensOrder> lensOrder;

    QPointer<QLabel> lfR_SPH, lfR_CYL, lfR_AXIS, lfR_ADD;
    QPointer<QLabel> lfL_SPH, lfL_CYL, lfL_AXIS, lfL_ADD;
    QPointer<QLabel> lfDeliveryDateValue, lfOrderTypeValue, lfSecondCommissionValue, lfRightLensValue, lfLeftLensValue;

    // "+" before a value that reads wholly as a positive decimal number; any other value as it is.
    static QString signedValue(const QString& value);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
