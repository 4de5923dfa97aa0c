#pragma once
#include "optical/workorders/WorkOrderSMSViewControllerDelegate.h"
#include "platform/ViewController.h"
#include "printing/label/DiscoverTableViewControllerDelegate.h"
#include "records/WorkOrderSupportRecords.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class Switch;
class WorkOrder;

// The order is ready: one finished item of a work order (a top-level row) is photographed,
// the customer told by the notifications chosen (SMS, e-mail, WhatsApp), the kit recorded as
// assembled, the declaration of conformity printed and the order's label printed. The steps run
// one after the other from a queue; a failed kit step refills it.
class PrepareViewController : public ViewController,
                              public WorkOrderSMSViewControllerDelegate,
                              public DiscoverTableViewControllerDelegate
{
    Q_OBJECT
public:
    explicit PrepareViewController(QWidget* parent = nullptr);

    static inline const QStringList allJobs{QStringLiteral("sms"), QStringLiteral("email"), QStringLiteral("whatsapp"),
                                            QStringLiteral("callWS")};
    static constexpr int emailNoticeMs = 1500;

    QPointer<QLabel> cameraView;
    QPointer<Switch> emailSwitch;
    QPointer<Switch> smsSwitch;
    QPointer<Switch> whatsappSwitch;
    QPointer<QPushButton> btAssemble;
    QPointer<QLabel> imageSms, imageWhatsApp, imageEmail;

    std::shared_ptr<WorkOrder> workOrder;
    std::optional<QString> parentDetailId;
    std::optional<QImage> image;
    AssembleKit assembleKit;
    std::optional<QString> productName;
    std::optional<double> productPrice;
    QStringList jobs = allJobs;
    bool isLastJobWhatsapp = false;

    // "Hello <last> <first>,\nYour product <name> with price <price> is ready to be picked up.\nThank you!"
    QString whatsAppText() const;
    // The link that hands the message to WhatsApp; none when the customer's mobile is not a
    // telephone number (digits, a leading "+" allowed; blanks between them are dropped).
    std::optional<QUrl> whatsAppLink() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void tap();
    void prepareButton();
    void runNextJob();
    void isReturnedFromWhatsapp();
    void smsFinished() override;
    void discoverView(DiscoverTableViewController* discoverView, const QVariantMap& printerInfo) override;
    bool isCameraRunning() const { return cameraRunning_; }

private:
    void loadParentRow();
    void configureNotificationSwitches();
    void styleAssembleButton();
    void startCamera();
    void showCameraUnavailable();
    void showPhoto(const QImage& photo);
    void openSMSScreen();
    // `again`: the staff chose to send it again after a lost answer.
    void sendEmail(bool again = false);
    void sendWhatsAppMessage();
    void assembleKitStep();
    void requestConformityDeclaration();
    void lastStep();

    bool cameraRunning_ = false;
    bool observingForeground_ = false;
};
