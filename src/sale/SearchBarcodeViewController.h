#pragma once
#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"

#include <QPointer>

class QLineEdit;

// Receives a code typed on the barcode screen, trimmed and never empty.
class SearchBarcodeViewControllerDelegate
{
public:
    virtual ~SearchBarcodeViewControllerDelegate() = default;
    virtual void barcodeEntered(const QString& code) = 0;
};

// A screen with one field where a barcode is typed and confirmed with Return. The code goes to
// the delegate, which looks it up; the screen never closes itself.
//
// The cart and the work-order detail create it by identifier, become its delegate and push it.
class SearchBarcodeViewController : public ViewController
{
    Q_OBJECT
public:
    explicit SearchBarcodeViewController(QWidget* parent = nullptr);

    QPointer<QLineEdit> tfBarcode;
    DelegatePointer<SearchBarcodeViewControllerDelegate> delegate;

    // Return in the field: the text without blanks and line breaks at either end goes to the
    // delegate unless nothing is left. Return is always accepted.
    bool textFieldShouldReturn(QLineEdit* textField);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
