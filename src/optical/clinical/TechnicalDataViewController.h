#pragma once
// The centring and frame measurements of one pair of glasses, the second tab of the glasses
// tabs ("technicalDataViewController"): 17 measurements typed in entry dialogs limited to
// their ranges and written at once into the glasses' technical data that the configurator
// holds (the same object). Each row has an info picture or text explaining the measurement.

#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"

#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

class AlertController;
class ClinicalStatus;
class QImage;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class WorkOrderDetailGlasses;

class TechnicalDataViewController : public ViewController, public GlassesTechnicalDataTab
{
    Q_OBJECT
public:
    explicit TechnicalDataViewController(QWidget* parent = nullptr);
    ~TechnicalDataViewController() override;

    // One measurement row's rules.
    struct Measure
    {
        const char* outlet;
        std::optional<double> WorkOrderDetailGlasses::*length;  // null for the angles
        std::optional<qint64> WorkOrderDetailGlasses::*angle;   // null for the lengths
        const char* titleKey;
        int eye;              // 0 none, 1 right, 2 left
        const char* rangeHint;
        int decimals;         // 2, 1, or 0 for a whole number
        double low;
        double high;
    };
    static const QList<Measure>& measures();

    std::shared_ptr<WorkOrderDetailGlasses> orderDetailGlasses;
    std::shared_ptr<ClinicalStatus> clinicalStatus;
    QPointer<QLineEdit> textEditing;
    QString righEye;
    QString leftEye;
    const QString milimetricUnitOfMeasure = QStringLiteral("mm");
    const QString angleUnitOfMeasure = QStringLiteral("°");
    QPointer<AlertController> alert;
    QPointer<QScrollArea> scrollView;

    void setOrderDetailGlasses(std::shared_ptr<WorkOrderDetailGlasses> data) override { orderDetailGlasses = std::move(data); }
    void setClinicalStatus(std::shared_ptr<ClinicalStatus> status) override { clinicalStatus = std::move(status); }

    // The field of an outlet ("tfBridge"), a label ("lfBridge") or an info button ("ivBridge").
    QLineEdit* field(const QString& outlet) const;
    QLabel* label(const QString& outlet) const;

    void showGlassesData();
    void openEntryDialog(QLineEdit* field);
    // The dialog's text changed: limit its decimals and enable Apply while it is in range.
    void validateEntry(QLineEdit* dialogField);
    void applyEntry(const std::optional<QString>& text, QLineEdit* field);
    // Writes the value its field shows into the glasses' record.
    void storeGlassesData(const Measure& measure);
    // The info action of a row by its name ("lensLength_Click", "PatoscopicAngle_Click" …).
    void showInfo(const QString& action);
    void openBundledFile(const QString& name, const QString& extension);

    // The explanatory pictures: the application's own when bundled, else drawn here; null
    // for an unknown name.
    static QImage infoPicture(const QString& name);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpTexts();
    const Measure* measureOf(const QLineEdit* field) const;
    QString dialogTitle(const Measure& measure) const;
    void showInfoPicture(const QString& picture, const QString& titleKey, const QString& messageKey);

    QList<QLineEdit*> fields_;
    QList<QLabel*> labels_;
};
