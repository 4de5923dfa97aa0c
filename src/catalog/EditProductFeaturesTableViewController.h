#pragma once
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class CustomProduct;
class FeatureValues;
class Features;
class FeaturesForProduct;
class IProductTabBarModel;
class QLabel;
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
// subfamily: a change of either empties the chosen values and loads the new features. An
// existing product's values are read when the tab loads.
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
    bool featuresRequested_ = false;
};
