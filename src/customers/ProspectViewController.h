#pragma once
#include "platform/ViewController.h"

#include <QPointer>
#include <memory>

class Prospect;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class Switch;
struct WriteOutcome;

// A prospect entered in one page ("Main", "prospectViewController", a main-menu screen): names,
// e-mail, mobile, the sensitive-data consent (always required here) and notes. Save posts it,
// asks the back office to send the prospect its e-mail ("EMAIL_PRS") and empties the form for the
// next one; a failed e-mail can be sent again to the saved prospect's address.
class ProspectViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ProspectViewController(QWidget* parent = nullptr);

    QPointer<QLineEdit> tfFirstName, tfLastName, tfEmail, tfTel;
    QPointer<Switch> swAuthSensitiveData;
    QPointer<QPlainTextEdit> tvNotes;
    QPointer<QLabel> lfSensitiveData, lfNotes;

    void addNewProspect();
    // The first failed check is told; false then.
    bool validateProspect();
    void saveProspect();
    void clearProspectForm();
    // The prospect's e-mail; `again`: the staff chose to send it again after a lost answer.
    void resendProspectEmail(const QString& address, const QString& prospectsId, bool again = false);
    void dismissKeyboard();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // A tap anywhere closes the keyboard.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void emailSent(const WriteOutcome& outcome, const QString& address, const QString& prospectsId);

    // The prospect being saved, its id kept until it is saved.
    std::shared_ptr<Prospect> prospect_;
};
