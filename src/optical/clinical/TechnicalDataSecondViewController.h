#pragma once
// The custom-device sheet of one pair of glasses, the third tab of the glasses tabs
// ("technicalDataSecondViewController"): risk evaluation, the device's needs, where it is
// produced (internal "LI" or external "LE" laboratory), the lenses' filter category and
// further interventions, written into the glasses' technical data that the configurator holds.

#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"

#include "platform/PickerView.h"
#include "platform/ViewController.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class ClinicalStatus;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class SegmentedControl;
class Switch;
class WorkOrderDetailGlasses;

class TechnicalDataSecondViewController : public ViewController,
                                          public GlassesTechnicalDataTab,
                                          public PickerViewDataSource,
                                          public PickerViewDelegate
{
    Q_OBJECT
public:
    explicit TechnicalDataSecondViewController(QWidget* parent = nullptr);
    ~TechnicalDataSecondViewController() override;

    std::shared_ptr<WorkOrderDetailGlasses> orderDetailGlasses;
    std::shared_ptr<ClinicalStatus> clinicalStatus;
    QPointer<QPlainTextEdit> textViewEditing;
    bool isTextViewEditing = false;
    QPointer<PickerView> pickerViewSimple;
    QStringList filterCategoryDataSource;

    QPointer<QScrollArea> scrollView;
    QPointer<QPlainTextEdit> tvProblematiche1;
    QPointer<QPlainTextEdit> tvProblematiche2;
    QPointer<QPlainTextEdit> tvAnalisi;
    QPointer<Switch> swAnalisi;
    QPointer<QPlainTextEdit> tvSoluzioniTecniche;
    QPointer<QPlainTextEdit> tvIndicazioniPreviste;
    QPointer<Switch> swNecessita1;
    QPointer<Switch> swNecessita2;
    QPointer<Switch> swNecessita3;
    QPointer<SegmentedControl> sgLaboratorio;
    QPointer<QLineEdit> tfLaboratorio;
    QPointer<QLineEdit> tfCategoriaFiltro;
    QPointer<QPlainTextEdit> tvInterventi;

    void setOrderDetailGlasses(std::shared_ptr<WorkOrderDetailGlasses> data) override { orderDetailGlasses = std::move(data); }
    void setClinicalStatus(std::shared_ptr<ClinicalStatus> status) override { clinicalStatus = std::move(status); }

    QLabel* label(const QString& outlet) const;
    void showGlassesData();
    void storeGlassesData();
    void sgLaboratorio_ValueChanged();
    void showFilterCategoryPicker();
    void selectFilterCategoryRow(const QString& text);
    // The row of a stored filter category in any of the app's languages; -1 for none.
    static int filterCategoryRow(const QString& text);
    void donePicker();

    int numberOfComponents(PickerView*) override { return 1; }
    int numberOfRows(PickerView*, int) override { return int(filterCategoryDataSource.size()); }
    QString titleForRow(PickerView*, int row, int) override { return filterCategoryDataSource.value(row); }
    void didSelectRow(PickerView* picker, int row, int component) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpTexts();
    void storeSwitch(Switch* control);

    QList<QLabel*> labels_;
};
