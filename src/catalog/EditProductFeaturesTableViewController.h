#pragma once
#include "backoffice/Generation.h"
#include "platform/ViewController.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class CustomProduct;
class FeatureValues;
class Features;
class FeaturesForProduct;
class IProductTabBarModel;
class QLineEdit;
class QVBoxLayout;

// Told by a feature's row which value the user picked for it.
class IProductFeatures
{
public:
    virtual ~IProductFeatures() = default;
    virtual void featureValueSelected(const std::shared_ptr<Features>& feature,
                                      const std::shared_ptr<FeatureValues>& value) = 0;
};

// One feature of the features tab: its value in a field that takes no typing (a tap opens the
// feature's values) and its name on the field's right.
class FeaturesCustomCell : public QWidget
{
    Q_OBJECT
public:
    explicit FeaturesCustomCell(QWidget* parent = nullptr);

    QPointer<QLineEdit> tfCustomText;
    std::shared_ptr<Features> feature;
    std::shared_ptr<FeaturesForProduct> featuresForProduct;
    IProductFeatures* delegate = nullptr;
    // The screen the value picker goes over.
    QPointer<ViewController> screen;

    void configureValueField();
    void requestFeatureValues();
    void showValuePicker(const QList<std::shared_ptr<FeatureValues>>& values);
    void valuePicked(const std::shared_ptr<FeatureValues>& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLabel> nameLabel_;
};

// The product editor's features tab: the features of the record's family and subfamily, one
// value each, kept in the record's featuresForProduct. The list follows the family and
// subfamily: a change of either empties the chosen values and loads the new features (only
// the list of the last change is shown). An existing product's values are read when the tab
// loads; they apply only while the record has the family and subfamily they were read under,
// and the product's save waits for that read (a failed one keeps it from being sent until
// they are read again).
class EditProductFeaturesTableViewController : public ViewController, public IProductFeatures
{
    Q_OBJECT
public:
    explicit EditProductFeaturesTableViewController(QWidget* parent = nullptr);
    ~EditProductFeaturesTableViewController() override;

    std::shared_ptr<CustomProduct> product;
    IProductTabBarModel* delegate = nullptr;
    int numberOfRowsInSection = 0;
    std::optional<qint64> lastFamilyId;
    std::optional<qint64> lastSubfamilyId;
    QList<std::shared_ptr<Features>> features;

    void loadProduct();
    void reloadFeaturesIfFamilyChanged();
    // The container has its record: the family and subfamily it was opened under are those of
    // the product's own values.
    void recordOpened();
    // Reads the values an existing product has (the product's save waits for the read).
    void loadProductValues();
    // Before a save: values kept for a family or subfamily the record no longer has (changed on
    // the product tab since this tab last showed) are dropped.
    void dropValuesOfAnotherFamily();
    // The last read of the product's values failed: they are not known.
    bool productValuesFailed() const { return valuesReadFailed_; }
    void featureValueSelected(const std::shared_ptr<Features>& feature,
                              const std::shared_ptr<FeatureValues>& value) override;

    // The rows and the header as shown (tests, grabs).
    QList<FeaturesCustomCell*> cells() const { return cells_; }
    QLabel* header() const { return header_; }
    // The header's text: "family - subfamily", the family alone, or nothing.
    QString headerText() const;
    void reloadData();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QPointer<QLabel> header_;
    QPointer<QVBoxLayout> rows_;
    QList<FeaturesCustomCell*> cells_;
    // The family and subfamily now differ from the last ones shown.
    bool familyChanged() const;
    // The product's values no longer matter (another family): a failed read of them no longer
    // keeps the save back.
    void forgetValuesRead();

    bool featuresRequested_ = false;
    bool valuesReadFailed_ = false;
    bool opened_ = false;
    // The family and subfamily the product's own values belong to (as it was opened).
    std::optional<qint64> valuesFamilyId_;
    std::optional<qint64> valuesSubfamilyId_;
    // The product's values read under the family and subfamily the record has now.
    Generation productValues_;
    // The features of the family and subfamily asked last.
    Generation featureList_;
};
